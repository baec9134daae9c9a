// Virtual recorders for a test of the window: each with a fresh disc file of its own in the
// test's temporary directory, listed by the scan in the order attached; the jobs' waits are
// scaled down while the test runs.
#pragma once
#include "engine/job_timing.h"
#include "scsi/qrxSCSILib.h"
#include "test_dir.h"
#include "vdrive/vdrive.h"
#include "virtual_drive_address.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A recorder that neither throttles nor stays long not ready.
inline vdrive::TOptions FastRecorderOptions() {
    vdrive::TOptions o;
    o.Throttle = false;
    o.NotReadyMs = 20;
    return o;
}

// A CD recorder with a small buffer that writes at the speed chosen, so that a burn of a
// megabyte at 4x is seen while it writes (at its maximum speed it would not wait).
inline vdrive::TOptions SlowCdRecorder() {
    vdrive::TOptions o = FastRecorderOptions();
    o.Throttle = true;
    o.BufferBytes = 64 * 1024;
    return o;
}

class WindowRecordersTest : public ::testing::Test {
  protected:
    explicit WindowRecordersTest(std::string dirPrefix) : DirPrefix(std::move(dirPrefix)) {}

    std::filesystem::path Dir;
    std::vector<std::string> Specs;
    std::vector<std::shared_ptr<vdrive::TRecorder>> Recs;

    void SetUp() override {
        Dir = MakeTestDir(DirPrefix);
        SetJobTimeScale(0.001);
    }

    // The window must be gone before its recorders.
    void TearDown() override {
        Recs.clear();
        for (const std::string &spec : Specs)
            vdrive::Forget(spec);
        ResetScanVirtualDrive();
        SetJobTimeScale(1.0);
    }

    vdrive::TRecorder &Attach(const std::string &medium,
                              const vdrive::TOptions &options = FastRecorderOptions()) {
        std::string spec =
            VirtualDriveAddress(medium, Dir / ("disc" + std::to_string(Specs.size()) + ".img"));
        std::string error;
        auto rec = vdrive::Attach(spec, &error, options);
        EXPECT_TRUE(rec) << error;
        Specs.push_back(spec);
        Recs.push_back(rec);
        return *rec;
    }

    // The scan that the window's start-up runs lists the attached recorders.
    void ListRecorders() { SetScanVirtualDrives(Specs); }

    vdrive::TRecorder &Rec(size_t index = 0) { return *Recs.at(index); }
    std::filesystem::path DiscPath(size_t index = 0) const {
        return Dir / ("disc" + std::to_string(index) + ".img");
    }

  private:
    std::string DirPrefix;
};
