// The drive queries that the reply fuzz target runs against a drive played by its input, each
// as the product sends it and decodes the answer, with what must hold whatever came back.
// The seed maker runs the same queries against the virtual recorder and keeps its answers.
#pragma once
#include "scsi/qrxSCSILib.h"

#include <functional>
#include <memory>
#include <vector>

// An input: the query (byte 0, modulo the number of queries), its argument (byte 1), then
// the replies (reply_script.h).
constexpr size_t QueryHeaderSize = 2;

// What a query found out, and every byte it sent to the drive: the same replies must give
// the same outcome, whatever the device record's buffers held before.
using TQueryOutcome = std::vector<int64_t>;

struct TDriveQuery {
    const char *Name;
    TQueryOutcome (*Run)(TSCSIDevice &dev, uint8_t arg);
};
const std::vector<TDriveQuery> &DriveQueries();

// Puts the answer function behind the hook path; every command of the queries reaches it.
void InstallDrive(std::function<void(TTransportCall &call)> answer);
// Runs a query and adds the parameter data its commands sent to its outcome.
TQueryOutcome RunQuery(const TDriveQuery &query, TSCSIDevice &dev, uint8_t arg);

// A device record whose one drive is the hook path, selected while the drive answered
// nothing: each input starts from a copy of it, so that none sees what an earlier one left.
std::unique_ptr<TSCSIDevice> NewSelectedDevice();
// Fills the buffers that replies land in with bytes no drive sent.
void SoilReplyBuffers(TSCSIDevice &dev);

// Stops the run as a crash (libFuzzer keeps the input) when a rule does not hold.
inline void Require(bool rule) {
    if (!rule)
        __builtin_trap();
}
