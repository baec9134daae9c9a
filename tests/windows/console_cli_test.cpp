// plivanto-cli.exe started as a Windows console program: a burn with --verify, and a burn
// aborted by Ctrl-C, raised as the console's control event.
#include "files.h"
#include "test_dir.h"
#include "test_image.h"
#include "virtual_drive_address.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct TCliRun {
    DWORD Exit = DWORD(-1);
    std::string Out;
    std::string Err;
};

// The program's output goes to files that the test reads while it runs.
class TConsoleCli {
  public:
    TConsoleCli(const std::string &args, const fs::path &dir)
        : OutFile(dir / "stdout.txt"), ErrFile(dir / "stderr.txt") {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = Create(OutFile, inherit), err = Create(ErrFile, inherit);
        STARTUPINFOA start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        start.hStdOutput = out;
        start.hStdError = err;
        std::string line = std::string("\"") + PLIVANTO_CLI + "\" " + args;
        Started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &start, &Process) != FALSE;
        CloseHandle(out);
        CloseHandle(err);
    }
    ~TConsoleCli() {
        if (Started) {
            TerminateProcess(Process.hProcess, 99);
            CloseHandle(Process.hProcess);
            CloseHandle(Process.hThread);
        }
    }

    bool WaitForOutput(const std::string &text) const { return WaitFor(OutFile, text); }
    bool WaitForError(const std::string &text) const { return WaitFor(ErrFile, text); }

    TCliRun Wait() {
        TCliRun r;
        if (WaitForSingleObject(Process.hProcess, 120000) == WAIT_OBJECT_0)
            GetExitCodeProcess(Process.hProcess, &r.Exit);
        r.Out = ReadAll(OutFile);
        r.Err = ReadAll(ErrFile);
        return r;
    }

    bool Started = false;

  private:
    static bool WaitFor(const fs::path &file, const std::string &text) {
        for (int i = 0; i < 6000; ++i) {
            if (ReadAll(file).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static HANDLE Create(const fs::path &file, SECURITY_ATTRIBUTES &inherit) {
        return CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    fs::path OutFile, ErrFile;
    PROCESS_INFORMATION Process{};
};

std::string Quoted(const fs::path &path) { return "\"" + path.string() + "\""; }

class ConsoleCli : public ::testing::Test {
  protected:
    fs::path Dir = MakeTestDir("plivanto-console");
};

TEST_F(ConsoleCli, BurnWithVerifyWritesTheImageAndReadsItBack) {
    constexpr int64_t Size = 5 * 1024 * 1024;
    fs::path image = WriteImage(Dir / "image.iso", Size), disc = Dir / "D";
    TConsoleCli cli("--trace --drive " + Quoted(VirtualDriveAddress("dvd+rw", disc)) + " burn " +
                        Quoted(image) + " --verify",
                    Dir);
    ASSERT_TRUE(cli.Started);
    TCliRun r = cli.Wait();
    EXPECT_EQ(r.Exit, 0u) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("\nWrite done.\r\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\nVerifying done, all files okay.\r\n"), std::string::npos) << r.Out;
    EXPECT_EQ(ReadBytes(disc), ReadBytes(image));
}

// A disc file named in the ANSI code page: the recorder opens the file of that name, not one
// read byte for byte as Latin-1 (in code page 1252 the byte 80h is the euro sign, U+20AC).
TEST_F(ConsoleCli, ADiscFileNamedInTheAnsiCodePageIsThatFile) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "the ANSI code page here is " << GetACP() << ", not 1252";
    fs::path image = WriteImage(Dir / "image.iso", 1 << 20);
    std::string disc = Dir.string() + "\\disc\x80.img";
    TConsoleCli cli("--drive \"virtual:dvd+rw:" + disc + "\" burn " + Quoted(image), Dir);
    ASSERT_TRUE(cli.Started);
    TCliRun r = cli.Wait();
    EXPECT_EQ(r.Exit, 0u) << r.Out << r.Err;
    EXPECT_EQ(ReadBytes(Dir / L"disc\u20AC.img"), ReadBytes(image));
}

// The event goes to every process of the console, this one included, which ignores it. The
// console a test starts with need not take control events (under Wine, with the output
// redirected, it does not): the test makes a new one, which the program inherits.
TEST_F(ConsoleCli, CtrlCAbortsTheBurnAndClosesTheDisc) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    fs::path image = WriteImage(Dir / "image.iso", 24 << 20), disc = Dir / "disc.img";
    TConsoleCli cli("--trace --drive " + Quoted(VirtualDriveAddress("dvd+r", disc)) +
                        " burn --speed 1x " + Quoted(image),
                    Dir);
    ASSERT_TRUE(cli.Started);
    // Stopped before its first write, the burn would rightly leave the disc blank.
    ASSERT_TRUE(cli.WaitForError("scsi: WRITE(10)"));
    SetConsoleCtrlHandler(nullptr, TRUE);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    TCliRun r = cli.Wait();
    SetConsoleCtrlHandler(nullptr, FALSE);
    EXPECT_EQ(r.Exit, 1u) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("Write done with error (Aborted by user)."), std::string::npos) << r.Err;
    std::string state = ReadAll(disc.string() + ".state");
    EXPECT_NE(state.find("session closed"), std::string::npos) << state;
}

} // namespace
