// Classing a command's outcome: delivery, target status and sense in either format.
#include "wire/outcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Response codes: 70h current and 71h deferred fixed format, 72h and 73h descriptor format.
constexpr uint8_t FixedCurrent = 0x70, FixedDeferred = 0x71;
constexpr uint8_t DescriptorCurrent = 0x72, DescriptorDeferred = 0x73;

// Lays the same three codes out in the format the response code asks for. Descriptor format has
// them in bytes 1, 2 and 3; fixed format has the key in byte 2 and the other two in bytes 12 and
// 13.
std::vector<uint8_t> Sense(uint8_t code, TSenseCode s) {
    std::vector<uint8_t> b(18, 0);
    b[0] = code;
    if (code == DescriptorCurrent || code == DescriptorDeferred) {
        b[1] = s.Key;
        b[2] = s.Asc;
        b[3] = s.Ascq;
    } else {
        b[2] = s.Key;
        // Additional length, the number of bytes after this one: 8 + 10 gives the 18 of the
        // vector.
        b[7] = 10;
        b[12] = s.Asc;
        b[13] = s.Ascq;
    }
    return b;
}

// One command result and the class it must get. SenseBytes may be empty but must fit the Sense
// array of the call, because the test copies it without a limit.
struct TOutcomeCase {
    const char *Name;
    bool Delivered;
    uint8_t Status;
    std::vector<uint8_t> SenseBytes;
    TOutcome Expected;
};

// Shortens the common case, a delivered command that ended in CHECK CONDITION. Cases with another
// status, a failed delivery or no sense bytes are written out in full.
TOutcomeCase Check(const char *name, uint8_t code, TSenseCode s, TOutcome expected) {
    return {name, true, StatusCheckCondition, Sense(code, s), expected};
}

class ClassifyOutcomeTest : public ::testing::TestWithParam<TOutcomeCase> {};

// Runs each case through both forms of ClassifyOutcome, one taking the whole call and one taking
// sense already decoded, so the two cannot drift apart.
TEST_P(ClassifyOutcomeTest, NamesWhatTheDriveMeant) {
    const TOutcomeCase &c = GetParam();
    TTransportCall call;
    call.Delivered = c.Delivered;
    call.ScsiStatus = c.Status;
    std::copy(c.SenseBytes.begin(), c.SenseBytes.end(), call.Sense);
    // Set from the vector, so for a case without sense it is 0 and the decoder is given no bytes.
    call.SenseLength = uint8_t(c.SenseBytes.size());
    // Compared as int so that a failure prints the two class numbers.
    EXPECT_EQ(int(ClassifyOutcome(call)), int(c.Expected));
    TSenseCode s = DecodeSense(call.Sense, call.SenseLength);
    EXPECT_EQ(int(ClassifyOutcome(c.Delivered, c.Status, s)), int(c.Expected));
}

// The cases fix which fact wins. Failed delivery comes before everything, and BUSY before any
// sense. Codes 04/00 give NotReady even under key 6, which otherwise means a unit attention, while
// medium not present is Other although its key is NOT READY. Deferred errors are classed like
// current ones. The function at the end turns Name into the test's name, so names must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Classes, ClassifyOutcomeTest,
    ::testing::Values(
        // The OS call failed: whatever the record holds, nothing reached the drive.
        TOutcomeCase{"transport_failure", false, StatusGood, {}, TOutcome::ReachedNothing},
        TOutcomeCase{"transport_failure_over_old_sense", false, StatusCheckCondition,
                     Sense(FixedCurrent, sense::NotReady), TOutcome::ReachedNothing},
        TOutcomeCase{"good", true, StatusGood, {}, TOutcome::Good},
        TOutcomeCase{"busy_without_sense", true, StatusBusy, {}, TOutcome::Busy},
        TOutcomeCase{"busy_whatever_the_sense", true, StatusBusy,
                     Sense(FixedCurrent, sense::WriteError), TOutcome::Busy},
        Check("not_ready", FixedCurrent, sense::NotReady, TOutcome::NotReady),
        Check("format_in_progress", FixedCurrent, sense::FormatInProgress, TOutcome::NotReady),
        Check("operation_in_progress", FixedCurrent, sense::OperationInProgress,
              TOutcome::NotReady),
        Check("long_write_in_progress", DescriptorCurrent, sense::LongWriteInProgress,
              TOutcome::NotReady),
        Check("not_ready_code_under_another_key", FixedCurrent, {0x6, 0x04, 0x00},
              TOutcome::NotReady),
        Check("becoming_ready", FixedCurrent, sense::BecomingReady, TOutcome::BecomingReady),
        Check("becoming_ready_descriptor", DescriptorCurrent, sense::BecomingReady,
              TOutcome::BecomingReady),
        Check("medium_not_present", FixedCurrent, sense::MediumNotPresent, TOutcome::Other),
        Check("medium_may_have_changed", FixedCurrent, sense::MediumMayHaveChanged,
              TOutcome::UnitAttention),
        Check("power_on_reset_descriptor", DescriptorCurrent, sense::PowerOnReset,
              TOutcome::UnitAttention),
        Check("write_error", FixedCurrent, sense::WriteError, TOutcome::MediumError),
        Check("unrecovered_read_error_descriptor", DescriptorCurrent, sense::UnrecoveredReadError,
              TOutcome::MediumError),
        Check("deferred_loss_of_streaming", FixedDeferred, sense::LossOfStreaming,
              TOutcome::MediumError),
        Check("deferred_write_error_descriptor", DescriptorDeferred, sense::WriteError,
              TOutcome::MediumError),
        Check("deferred_not_ready", FixedDeferred, sense::LongWriteInProgress, TOutcome::NotReady),
        Check("invalid_field_in_cdb", FixedCurrent, sense::InvalidFieldInCdb, TOutcome::Refused),
        Check("invalid_address_descriptor", DescriptorCurrent, sense::InvalidAddressForWrite,
              TOutcome::Refused),
        Check("write_protected", FixedCurrent, sense::WriteProtected, TOutcome::Refused),
        Check("blank_check", FixedCurrent, {0x8, 0x00, 0x00}, TOutcome::Refused),
        Check("internal_target_failure", FixedCurrent, sense::InternalTargetFailure,
              TOutcome::Other),
        // No additional sense code: the key alone decides.
        Check("medium_error_without_code", FixedCurrent, {0x3, 0x00, 0x00}, TOutcome::MediumError),
        Check("illegal_request_without_code", FixedCurrent, {0x5, 0x00, 0x00}, TOutcome::Refused),
        Check("aborted_command_without_code", FixedCurrent, {0xB, 0x00, 0x00}, TOutcome::Other),
        Check("no_sense", FixedCurrent, sense::NoSense, TOutcome::Other),
        TOutcomeCase{
            "check_condition_without_sense_bytes", true, StatusCheckCondition, {}, TOutcome::Other},
        TOutcomeCase{"reservation_conflict", true, 0x18, {}, TOutcome::Other}),
    [](const auto &p) { return std::string(p.param.Name); });

} // namespace
