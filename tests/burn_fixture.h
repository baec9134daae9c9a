// A burner component (with an owner, so with a message window) over a virtual recorder that
// holds a fresh disc of the chosen medium in a temporary directory of its own; the jobs'
// waits are scaled down, the recorder does not throttle, and the cache is the smallest.
#pragma once
#include "component/qrxZavBPro.h"
#include "engine/job_timing.h"
#include "wire/bytes.h"
#include "test_dir.h"
#include "vdrive/vdrive.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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

// Image bytes: every sector differs from its neighbours, and no byte is zero.
inline uint8_t ImageByte(int64_t i) {
    return uint8_t((i * 13 + (i >> 11) * 7) % 255 + 1);
}

// Faults the burn tests inject, by what they stand for.
constexpr int Write10Op = 0x2A;
constexpr int Forever = 1000000;

// WRITE (10) at one LBA answered with this sense (or status), count times.
inline vdrive::TFault WriteFault(int64_t lba, TSenseCode sense, int count = 1,
                                 uint8_t status = StatusCheckCondition) {
    vdrive::TFault f;
    f.Opcode = Write10Op;
    f.Lba = lba;
    f.Count = count;
    f.Status = status;
    f.Sense = sense;
    return f;
}

// A drive that stays busy at one block until the test clears its faults.
inline vdrive::TFault BusyWrites(int64_t lba) { return WriteFault(lba, {}, Forever, StatusBusy); }

// A command answered "not ready, long write in progress" until the test clears its faults.
inline vdrive::TFault NotReadyUntilCleared(int opcode) {
    vdrive::TFault f;
    f.Opcode = opcode;
    f.Count = Forever;
    f.Sense = sense::LongWriteInProgress;
    return f;
}

class BurnTest : public ::testing::Test {
  protected:
    std::filesystem::path Dir;
    std::string Spec;
    vdrive::TOptions Options;
    std::shared_ptr<vdrive::Recorder> Rec;
    int Owner = 0;
    std::unique_ptr<TZavBurnerPro> Burner;
    int WriteDone = 0; // completions seen
    bool WriteFailed = false;
    void *DoneSender = nullptr;
    int DoneDeviceId = -1;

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
        std::filesystem::remove_all(Dir);
    }

    std::filesystem::path DiscPath() const { return Dir / "disc.img"; }

    // Attaches the recorder (a state file written before is its disc), then makes the
    // component, scans and selects the recorder. The trace starts empty.
    void Load(const std::string &medium, const vdrive::TOptions &options = FastOptions()) {
        Spec = "virtual:" + medium + ":" + DiscPath().string();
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
        Rec->ClearTrace();
    }

    std::filesystem::path MakeImage(int64_t size, const std::string &name = "image.iso") {
        auto path = Dir / name;
        std::ofstream out(path, std::ios::binary);
        std::vector<char> chunk;
        for (int64_t at = 0; at < size;) {
            int64_t n = std::min<int64_t>(size - at, 1 << 20);
            chunk.resize(size_t(n));
            for (int64_t i = 0; i < n; ++i)
                chunk[size_t(i)] = char(ImageByte(at + i));
            out.write(chunk.data(), std::streamsize(n));
            at += n;
        }
        return path;
    }

    // Pumps the message window until OnWriteDone has fired once more.
    bool WaitForWriteDone(std::chrono::seconds bound = std::chrono::seconds(60)) {
        int before = WriteDone;
        auto until = std::chrono::steady_clock::now() + bound;
        while (WriteDone == before) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            Burner->MessageWindow()->WaitFor(std::chrono::milliseconds(20));
            Burner->ProcessMessages();
        }
        return true;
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
        std::ifstream in(DiscPath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // The disc starts with the image, and the rest of the image's last sector is zero.
    void ExpectDiscHoldsImage(int64_t size) {
        std::vector<uint8_t> disc = DiscBytes();
        int64_t padded = (size + 2047) / 2048 * 2048;
        ASSERT_GE(int64_t(disc.size()), size);
        for (int64_t i = 0; i < size; ++i)
            if (disc[size_t(i)] != ImageByte(i))
                FAIL() << "disc byte " << i << " differs from the image";
        for (int64_t i = size; i < padded && i < int64_t(disc.size()); ++i)
            if (disc[size_t(i)] != 0)
                FAIL() << "padding byte " << i << " is not zero";
    }

    std::vector<vdrive::TTraceEntry> Trace() const { return Rec->Trace(); }

    static uint8_t Op(const vdrive::TTraceEntry &e) { return e.Cdb.empty() ? 0xFF : e.Cdb[0]; }

    // WRITE (10) commands the drive accepted: {LBA, blocks}.
    std::vector<std::pair<uint32_t, uint16_t>> Writes() const {
        std::vector<std::pair<uint32_t, uint16_t>> out;
        for (const auto &e : Rec->Trace())
            if (Op(e) == 0x2A && e.Status == StatusGood)
                out.push_back({GetBE32(&e.Cdb[2]), GetBE16(&e.Cdb[7])});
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
            if (Op(trace[i]) == 0x5B)
                out.push_back({trace[i].Cdb[1], trace[i].Cdb[2], trace[i].Cdb[5]});
        return out;
    }

    bool TraceHas(const std::function<bool(const vdrive::TTraceEntry &)> &match) const {
        for (const auto &e : Rec->Trace())
            if (match(e))
                return true;
        return false;
    }

    // The disc status of READ DISC INFORMATION byte 2 (0 blank, 1 appendable, 2 complete).
    int DiscStatus() {
        Burner->GetSessionCount();
        return Burner->Device().DiscInfo[2] & 0x03;
    }
};
