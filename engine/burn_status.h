// Job state codes with their labels, pending error codes and their texts.
#pragma once
#include "wire/sense.h"

#include <cstdint>
#include <string>

struct TBurnContext;
struct TSCSIDevice;

enum TBurnState : uint16_t {
    bsIdle = 0,
    bsWriting = 1,
    bsErasing = 2,
    bsBackgroundFormat = 3,
    bsClosingTrack = 4,
    bsClosingDisc = 5,
    bsPreparing = 6,
    bsAborting = 7,
    bsImportingSession = 8,
    bsBurnError = 9,
    bsVerifying = 10,
    bsGenSmRef = 11,
};
constexpr int StateCount = 12;

// " IDLE ", " WRITING ", ...: what the window shows for a state code.
const char *StateLabel(uint16_t state);

// Codes kept in ErrorCode. The drive's last sense code (ASC x 256 + ASCQ, never below 256)
// is the second source and never collides with them; a job that fails on a drive's answer
// keeps that code in ErrorCode too.
enum TBurnError : int32_t {
    beNone = 0,
    beOpenFile = 2,
    beReadFile = 3, // the image could not be read while burning
    beAborted = 4,
    beDriveLost = 5,       // a command never reached the drive
    beClosingTimedOut = 6, // the drive stayed "not ready" while closing the disc
    beEmptyImage = 7,
    beStayedBusy = 8, // the drive answered "busy" to every try of a write
    beLeftOpen = 9,   // after closing, the disc still shows the session being written
    // The image that a verify was to compare the disc with is empty.
    beEmptyVerifyImage = 10,
    // From here to beLastDetail each code comes with a one-line text of its own (ErrorDetail)
    // that BuildErrorText gives. First the checks before a burn,
    beNoDisc = 20,
    beNotWritable = 21,
    beNotBlank = 22,
    beNoSpace = 23,
    beNoTestWrite = 24,
    beDriveBusy = 25,
    // then the verify's first bad sector.
    beVerifyDiffers = 26,
    beVerifyUnreadable = 27,
    // and a source other than the image file that did not deliver (the text names it).
    beSourceFailed = 28,
    // A disc read that could not start or go on (the text says why).
    beReadFailed = 29,
    beLastDetail = beReadFailed,
};

inline bool HasDetailText(int32_t code) { return code >= beNoDisc && code <= beLastDetail; }

// Sets a pending code with the one-line text that explains it (the codes of HasDetailText).
void SetBurnError(TBurnContext &ctx, int32_t code, const std::string &detail = {});
// The code of a drive's answer as the texts show it (ASC x 256 + ASCQ); beNone when the
// drive named no cause.
int32_t SenseErrorCode(TSenseCode sense);
// Makes code the pending error of a job unless one is pending already (an abort, an earlier
// failure); False when it was not taken.
bool KeepFirstError(TBurnContext &ctx, int32_t code);
int32_t TakeErrorCode(TBurnContext &ctx, TSCSIDevice &dev);
// The start of a burn or verify: gives the command if nobody did, so that only an abort
// since then stands, and sets the job's error code to what that abort says (or none).
void TakeJobCommand(TBurnContext &ctx);
const char *BuildErrorText(TBurnContext &ctx, TSCSIDevice &dev);
