// A device record whose only drive is a virtual recorder holding a fresh disc of the
// chosen medium, in a temporary directory of its own.
#pragma once
#include "scsi/qrxSCSILib.h"
#include "test_dir.h"
#include "vdrive/vdrive.h"
#include "virtual_drive_address.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class VirtualDriveTest : public ::testing::Test {
  protected:
    std::filesystem::path Dir;
    std::string Spec;
    std::unique_ptr<TSCSIDevice> Dev = std::make_unique<TSCSIDevice>();
    std::shared_ptr<vdrive::TRecorder> Rec;

    void SetUp() override { Dir = MakeTestDir(); }

    void TearDown() override {
        if (!Spec.empty())
            vdrive::Forget(Spec);
        ResetScanVirtualDrive();
    }

    std::string SpecFor(const std::string &medium, const std::string &file = "disc.img") {
        return VirtualDriveAddress(medium, Dir / file);
    }

    // Attaches a recorder with these options, scans and selects it; the trace starts empty.
    void Load(const std::string &medium, const vdrive::TOptions &options = {}) {
        Spec = SpecFor(medium);
        std::string error;
        Rec = vdrive::Attach(Spec, &error, options);
        ASSERT_TRUE(Rec) << error;
        SetScanVirtualDrive(Spec.c_str());
        ASSERT_TRUE(ScanDevices(*Dev));
        Dev->CloseAfterCommand = true;
        ASSERT_TRUE(SelectDevice(*Dev, 0));
        Rec->ClearTrace();
    }

    std::vector<vdrive::TTraceEntry> Trace() const { return Rec->Trace(); }

    std::vector<uint8_t> Opcodes() const {
        std::vector<uint8_t> ops;
        for (const auto &e : Rec->Trace())
            ops.push_back(e.Cdb.empty() ? 0xFF : e.Cdb[0]);
        return ops;
    }
};

// "2a 00 00 ..." for a byte sequence, as the trace prints it.
inline std::string Hex(const std::vector<uint8_t> &bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        if (!s.empty())
            s += ' ';
        s += b;
    }
    return s;
}
