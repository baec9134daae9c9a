// Sends raw CDBs to a virtual recorder through the transport backend, as a drive sees them.
#pragma once
#include "vdrive/vdrive.h"
#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vtest {

struct TReply {
    bool Delivered = false;
    int OsError = 0; // why the transport call failed, when it was not delivered
    uint8_t Status = 0;
    TSenseCode Sense{};
    std::vector<uint8_t> SenseBytes;
    std::vector<uint8_t> Data;
    uint32_t Residual = 0;
    int HostError = 0;
    THostTask HostTask = THostTask::None;
    bool Good() const { return Delivered && Status == StatusGood; }
};

class TDrive {
  public:
    // Attaches "virtual:MEDIUM:FILE" with the options and opens a handle to it.
    TDrive(const std::string &medium, const std::filesystem::path &file,
           const vdrive::TOptions &options = QuickOptions());
    ~TDrive();
    TDrive(const TDrive &) = delete;
    TDrive &operator=(const TDrive &) = delete;

    static vdrive::TOptions QuickOptions(); // short not-ready period, no throttling
    // Quick options with a disc of this many sectors.
    static vdrive::TOptions SmallDisc(uint32_t capacitySectors);

    TReply In(std::vector<uint8_t> cdb, uint32_t length);
    TReply Out(std::vector<uint8_t> cdb, const std::vector<uint8_t> &data);
    TReply None(std::vector<uint8_t> cdb);

    // Common commands, built byte by byte as the engine builds them.
    TReply Write(uint32_t lba, uint32_t blocks, uint8_t fill = 0xA5);
    TReply Read(uint32_t lba, uint32_t blocks);
    TReply DiscInfo(uint16_t alloc = 34);
    TReply TrackInfo(uint8_t type, uint32_t number, uint16_t alloc = 48);
    TReply Close(uint8_t function, uint16_t track = 0);
    TReply SyncCache(bool immediate = false);
    TReply ModeSense(uint8_t pageAndControl, uint16_t alloc = 255);
    // Reads page 05h, lets the caller edit it, and sends it back with MODE SELECT.
    template <typename Edit> TReply EditWritePage(Edit edit) {
        TReply sensed = ModeSense(0x05);
        std::vector<uint8_t> page = sensed.Data;
        edit(page.data() + 8);
        return Out({op::ModeSelect10, 0x10, 0, 0, 0, 0, 0, uint8_t(page.size() >> 8),
                    uint8_t(page.size()), 0},
                   page);
    }
    TReply SetMultiSession(uint8_t multi, bool testWrite = false);
    // Polls TEST UNIT READY until the unit is ready (blank and format run in the drive).
    TReply WaitReady();

    void Reattach(const vdrive::TOptions &options = QuickOptions()); // Forget, then Attach again
    // Opens the handle again, for a writing job alone (exclusive) or shared; 0 or the error
    // of the open, the handle then closed.
    int Reopen(bool exclusive);
    std::shared_ptr<vdrive::TRecorder> Recorder;
    std::string Spec;
    std::filesystem::path File;

  private:
    TReply Send(std::vector<uint8_t> cdb, TDataDirection dir, uint32_t length, const uint8_t *out);
    void Open(const vdrive::TOptions &options);
    TDeviceHandle Handle = InvalidDeviceHandle;
};

::testing::AssertionResult HasSense(const TReply &reply, TSenseCode code);

} // namespace vtest

// CHECK CONDITION with exactly this sense key, ASC and ASCQ.
#define EXPECT_SENSE(reply, code) EXPECT_TRUE(vtest::HasSense((reply), (code)))
