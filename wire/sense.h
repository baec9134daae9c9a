// Sense data: the sense code record, the named codes the virtual recorder answers with, the
// encoding and decoding of sense bytes, and the texts that explain a code to a
// person (T10 descriptions).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct TSenseCode {
    uint8_t Key;
    uint8_t Asc;
    uint8_t Ascq;
};

namespace sense {
inline constexpr TSenseCode NoSense{0x0, 0x00, 0x00};
inline constexpr TSenseCode NotReady{0x2, 0x04, 0x00};
inline constexpr TSenseCode BecomingReady{0x2, 0x04, 0x01};
inline constexpr TSenseCode FormatInProgress{0x2, 0x04, 0x04};
inline constexpr TSenseCode OperationInProgress{0x2, 0x04, 0x07};
inline constexpr TSenseCode LongWriteInProgress{0x2, 0x04, 0x08};
inline constexpr TSenseCode MediumNotPresent{0x2, 0x3A, 0x00};
inline constexpr TSenseCode MediumNotPresentTrayOpen{0x2, 0x3A, 0x02};
inline constexpr TSenseCode WriteError{0x3, 0x0C, 0x00};
inline constexpr TSenseCode LossOfStreaming{0x3, 0x0C, 0x09};
inline constexpr TSenseCode UnrecoveredReadError{0x3, 0x11, 0x00};
inline constexpr TSenseCode EraseFailure{0x3, 0x51, 0x00};
inline constexpr TSenseCode InternalTargetFailure{0x4, 0x44, 0x00};
inline constexpr TSenseCode ParameterListLengthError{0x5, 0x1A, 0x00};
inline constexpr TSenseCode InvalidOpcode{0x5, 0x20, 0x00};
inline constexpr TSenseCode LbaOutOfRange{0x5, 0x21, 0x00};
inline constexpr TSenseCode InvalidAddressForWrite{0x5, 0x21, 0x02};
inline constexpr TSenseCode InvalidFieldInCdb{0x5, 0x24, 0x00};
inline constexpr TSenseCode InvalidFieldInParameterList{0x5, 0x26, 0x00};
inline constexpr TSenseCode CommandSequenceError{0x5, 0x2C, 0x00};
inline constexpr TSenseCode IncompatibleMedium{0x5, 0x30, 0x00};
inline constexpr TSenseCode CannotWriteIncompatibleFormat{0x5, 0x30, 0x05};
inline constexpr TSenseCode CannotFormatIncompatibleMedium{0x5, 0x30, 0x06};
inline constexpr TSenseCode SavingParametersNotSupported{0x5, 0x39, 0x00};
inline constexpr TSenseCode MediumRemovalPrevented{0x5, 0x53, 0x02};
inline constexpr TSenseCode EndOfUserArea{0x5, 0x63, 0x00};
inline constexpr TSenseCode IllegalModeForTrack{0x5, 0x64, 0x00};
inline constexpr TSenseCode SessionFixationError{0x5, 0x72, 0x00};
inline constexpr TSenseCode IncompleteTrackInSession{0x5, 0x72, 0x03};
inline constexpr TSenseCode EmptyReservedTrack{0x5, 0x72, 0x04};
inline constexpr TSenseCode NoMoreReservations{0x5, 0x72, 0x05};
inline constexpr TSenseCode MediumMayHaveChanged{0x6, 0x28, 0x00};
inline constexpr TSenseCode PowerOnReset{0x6, 0x29, 0x00};
inline constexpr TSenseCode WriteProtected{0x7, 0x27, 0x00};
} // namespace sense

// Fixed-format sense of a current error [SPC-3 4.5.3], 18 bytes: the key, ASC and ASCQ, and
// when progress is 0..65535 the sense-key-specific progress indication of a long operation.
constexpr size_t FixedSenseLength = 18;
void EncodeFixedSense(TSenseCode s, int progress, uint8_t *out);

// Key, ASC and ASCQ of sense bytes in either format: descriptor format (response code 72h or
// 73h) keeps them in bytes 1-3 [SPC-3 4.5.2], every other response code is read as fixed
// format, bytes 2, 12 and 13 [SPC-3 4.5.3]. Bytes past length read as zero.
TSenseCode DecodeSense(const uint8_t *bytes, size_t length);

// ASC 04h, "logical unit not ready", whatever the cause and the key.
inline bool IsNotReady(TSenseCode s) { return s.Asc == 0x04; }
// 02/04/01: the unit is on its way to ready (spinning up, loading).
inline bool IsBecomingReady(TSenseCode s) {
    return s.Key == 0x2 && s.Asc == 0x04 && s.Ascq == 0x01;
}
// ASC 3Ah: no disc in the drive (tray open or closed).
inline bool IsMediumNotPresent(TSenseCode s) { return s.Asc == 0x3A; }
// ASC 00h: the drive named no cause.
inline bool HasNoAdditionalSense(TSenseCode s) { return s.Asc == 0x00; }
inline bool operator==(TSenseCode a, TSenseCode b) {
    return a.Key == b.Key && a.Asc == b.Asc && a.Ascq == b.Ascq;
}

// "NOT READY", "ILLEGAL REQUEST", ...; "UNKNOWN SENSE KEY" past 0Fh.
const char *SenseKeyName(uint8_t key);
// The T10 text of an ASC/ASCQ pair, or nullptr when the table does not know it.
const char *AdditionalSenseText(uint8_t asc, uint8_t ascq);
// "(sense 02/3a/00)": the three codes as every text about a sense shows them.
std::string SenseCodeText(TSenseCode s);
// One line for a person: "NOT READY: medium not present (sense 02/3a/00)".
std::string ExplainSense(uint8_t key, uint8_t asc, uint8_t ascq);
