// A burner component (with an owner, so with a message window) over a virtual recorder that
// holds a fresh disc of the chosen medium in a temporary directory of its own; the jobs'
// waits are scaled down, the recorder does not throttle, and the cache is the smallest.
#pragma once
#include "burn_faults.h"
#include "component/qrxZavBPro.h"
#include "engine/job_timing.h"
#include "files.h"
#include "test_dir.h"
#include "test_image.h"
#include "vdrive/vdrive.h"
#include "virtual_drive_address.h"
#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Polls a condition every millisecond; False when it is still not met after the bound.
inline bool PollUntil(const std::function<bool()> &met,
                      std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    auto until = std::chrono::steady_clock::now() + bound;
    while (!met()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class BurnTest : public ::testing::Test {
  protected:
    std::filesystem::path Dir;
    std::string Spec;
    vdrive::TOptions Options;
    std::shared_ptr<vdrive::TRecorder> Rec;
    int Owner = 0;
    std::unique_ptr<TZavBurnerPro> Burner;
    int WriteDone = 0; // completions seen
    bool WriteFailed = false;
    void *DoneSender = nullptr;
    int DoneDeviceId = -1;
    int EraseDone = 0; // erase completions seen
    bool EraseFailed = false;
    int VerifyDone = 0; // verify completions seen
    bool VerifyFailed = false;
    int VerifyFileId = 0;

    static vdrive::TOptions FastOptions() {
        vdrive::TOptions o;
        o.Throttle = false;
        o.NotReadyMs = 20;
        return o;
    }

    void SetUp() override {
        Dir = MakeTestDir("plivanto-burn");
        SetJobTimeScale(0.001);
    }

    void TearDown() override {
        Burner.reset();
        Rec.reset();
        if (!Spec.empty())
            vdrive::Forget(Spec);
        ResetScanVirtualDrive();
        SetJobTimeScale(1.0);
    }

    std::filesystem::path DiscPath() const { return Dir / "disc.img"; }

    // Attaches the recorder (a state file written before is its disc), then makes the
    // component, scans and selects the recorder. The trace starts empty.
    void Load(const std::string &medium, const vdrive::TOptions &options = FastOptions()) {
        Spec = VirtualDriveAddress(medium, DiscPath());
        Options = options;
        std::string error;
        Rec = vdrive::Attach(Spec, &error, options);
        ASSERT_TRUE(Rec) << error;
        SetScanVirtualDrive(Spec.c_str());
        Reload();
    }

    // A new component over the same recorder.
    void Reload() {
        Burner.reset();
        Burner = std::make_unique<TZavBurnerPro>(&Owner);
        Burner->ScanDevices();
        int index = -1;
        for (int i = 0; i < Burner->GetDeviceCount(); ++i)
            if (Spec == Burner->Device().Drives[i].Path)
                index = i;
        ASSERT_GE(index, 0) << "the scan did not list " << Spec;
        ASSERT_TRUE(Burner->SelectDevice(uint8_t(index)));
        Burner->SetCacheSize(2);
        Burner->OnWriteDone = [this](void *sender, uint8_t deviceId, bool failed) {
            ++WriteDone;
            WriteFailed = failed;
            DoneSender = sender;
            DoneDeviceId = deviceId;
        };
        Burner->OnEraseDone = [this](void *, uint8_t, bool failed) {
            ++EraseDone;
            EraseFailed = failed;
        };
        Burner->OnVerifyDone = [this](void *, uint8_t, int fileId, bool failed) {
            ++VerifyDone;
            VerifyFailed = failed;
            VerifyFileId = fileId;
        };
        Rec->ClearTrace();
    }

    std::filesystem::path MakeImage(int64_t size, const std::string &name = "image.iso") {
        return WriteImage(Dir / name, size);
    }

    // Pumps the message window until the counter of completions has grown by one.
    bool WaitForCompletion(const int &done, std::chrono::seconds bound) {
        int before = done;
        auto until = std::chrono::steady_clock::now() + bound;
        while (done == before) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            Burner->MessageWindow()->WaitFor(std::chrono::milliseconds(20));
            Burner->ProcessMessages();
        }
        return true;
    }

    // Pumps the message window until OnWriteDone has fired once more.
    bool WaitForWriteDone(std::chrono::seconds bound = std::chrono::seconds(60)) {
        return WaitForCompletion(WriteDone, bound);
    }
    bool WaitForEraseDone(std::chrono::seconds bound = std::chrono::seconds(60)) {
        return WaitForCompletion(EraseDone, bound);
    }
    bool WaitForVerifyDone(std::chrono::seconds bound = std::chrono::seconds(60)) {
        return WaitForCompletion(VerifyDone, bound);
    }

    // Starts a burn of the image whose file shrinks to `bytes` once the burn start has sized
    // it (the reader is held at its first block meanwhile), so that it reads short midway.
    // False when the burn did not start.
    bool StartBurnOfShrinkingImage(const std::filesystem::path &image, int64_t bytes) {
        std::atomic<bool> held{false}, returned{false}; // returned: the burn start refused
        std::thread shrink([&] {
            std::lock_guard<std::mutex> hold(*Burner->Context().Lock);
            held = true;
            PollUntil([&] { return Burner->GetTotalSectors() != 0 || returned; });
            if (!returned)
                std::filesystem::resize_file(image, uint64_t(bytes));
        });
        PollUntil([&] { return held.load(); });
        bool started = Burner->BurnISOImage(image.string());
        returned = true;
        shrink.join();
        return started;
    }

    // Starts the burn and waits for its end; False when it did not start or never ended.
    bool Burn(const std::filesystem::path &image) {
        if (!Burner->BurnISOImage(image.string()))
            return false;
        return WaitForWriteDone();
    }

    // The disc file as it is on the host (the recorder is reloaded from its files).
    std::vector<uint8_t> DiscBytes() {
        Rec.reset();
        vdrive::Forget(Spec);
        std::string error;
        Rec = vdrive::Attach(Spec, &error, Options);
        EXPECT_TRUE(Rec) << error;
        return ReadBytes(DiscPath());
    }

    // The disc starts with the image, and the rest of the image's last sector is zero.
    void ExpectDiscHoldsImage(int64_t size) { EXPECT_TRUE(DiscHoldsImage(DiscBytes(), size)); }

    std::vector<vdrive::TTraceEntry> Trace() const { return Rec->Trace(); }

    static uint8_t Op(const vdrive::TTraceEntry &e) { return e.Cdb.empty() ? 0xFF : e.Cdb[0]; }

    // WRITE (10) commands the drive accepted: {LBA, blocks}.
    std::vector<std::pair<uint32_t, uint16_t>> Writes() const {
        std::vector<std::pair<uint32_t, uint16_t>> out;
        for (const auto &e : Rec->Trace())
            if (Op(e) == op::Write10 && e.Status == StatusGood)
                out.push_back({GetBE32(&e.Cdb[2]), GetBE16(&e.Cdb[7])});
        return out;
    }

    // The commands that only the write job sends (its preparation, its writes and its
    // closing), in the order they reached the drive.
    std::vector<uint8_t> WriteJobCommands() const {
        const std::vector<uint8_t> jobOnly = {op::SynchronizeCache,
                                              op::RezeroUnit,
                                              op::ModeSelect10,
                                              op::SetCdSpeed,
                                              op::SetStreaming,
                                              op::SendDvdStructure,
                                              op::ReserveTrack,
                                              op::Write10,
                                              op::CloseTrackSession,
                                              op::StartStopUnit,
                                              op::PreventAllowMediumRemoval};
        std::vector<uint8_t> out;
        for (const auto &e : Rec->Trace())
            if (std::find(jobOnly.begin(), jobOnly.end(), Op(e)) != jobOnly.end())
                out.push_back(Op(e));
        return out;
    }

    int CountOf(uint8_t opcode) const {
        int n = 0;
        for (const auto &e : Rec->Trace())
            n += Op(e) == opcode;
        return n;
    }

    // CLOSE TRACK/SESSION commands from trace entry `from` on: CDB bytes 1 (Immed), 2 (close
    // function) and 5 (track number).
    std::vector<std::array<uint8_t, 3>> Closes(size_t from = 0) const {
        std::vector<std::array<uint8_t, 3>> out;
        auto trace = Rec->Trace();
        for (size_t i = from; i < trace.size(); ++i)
            if (Op(trace[i]) == op::CloseTrackSession)
                out.push_back({trace[i].Cdb[1], trace[i].Cdb[2], trace[i].Cdb[5]});
        return out;
    }

    // The disc status of READ DISC INFORMATION byte 2 (0 blank, 1 appendable, 2 complete).
    int DiscStatus() {
        Burner->GetSessionCount();
        return Burner->Device().DiscInfo[2] & 0x03;
    }
};
