// Runs plivanto-cli as a user would and captures what it prints; the CLI suites' fixture with
// a directory of its own for the disc, the images and the captured output.
#pragma once
#include "files.h"
#include "test_dir.h"
#include "virtual_drive_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

struct TCliResult {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

inline std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `env` is a prefix of VAR=value words for the command line ("" for none); `setup` shell
// commands that run first in the same shell (limits, signal dispositions), "" for none.
inline TCliResult RunCli(const std::string &args, const std::filesystem::path &scratch,
                         const std::string &env = "", const std::string &setup = "") {
    auto out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    std::string cmd = setup + " env " + env + " " + Quote(PLIVANTO_CLI) + " " + args + " >" +
                      Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    int status = std::system(cmd.c_str());
    TCliResult r;
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = ReadAll(out);
    r.Err = ReadAll(err);
    return r;
}

// The lines of a progress log (stdout that is not a terminal) that show this phase.
inline std::vector<std::string> PhaseLines(const std::string &log, const std::string &label) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < log.size();) {
        size_t end = std::min(log.find('\n', at), log.size());
        if (log.compare(at, label.size(), label) == 0)
            lines.push_back(log.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

extern char **environ;

// A plivanto-cli run in the background, as `plivanto-cli ... &` in a script starts it:
// SIGINT (and any other signal of `ignored`, SIGHUP for nohup) ignored on entry, output to
// files.
class TBackgroundCli {
  public:
    TBackgroundCli(const std::vector<std::string> &args, const std::filesystem::path &scratch,
                   const std::vector<int> &ignored = {SIGINT})
        : Out(scratch / "bg-stdout.txt"), Err(scratch / "bg-stderr.txt") {
        std::vector<std::string> all{PLIVANTO_CLI};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<void (*)(int)> previous;
        for (int signal : ignored)
            previous.push_back(std::signal(signal, SIG_IGN));
        Spawned = posix_spawn(&Pid, argv[0], &files, nullptr, argv.data(), environ) == 0;
        for (size_t i = 0; i < ignored.size(); ++i)
            std::signal(ignored[i], previous[i]);
        posix_spawn_file_actions_destroy(&files);
    }

    // Wait (up to a generous bound) until stdout, or stderr, holds the text.
    bool WaitForOutput(const std::string &text) { return WaitFor(Out, text); }
    bool WaitForError(const std::string &text) { return WaitFor(Err, text); }

    void Interrupt() { Signal(SIGINT); }
    void Signal(int signal) { kill(Pid, signal); }

    TCliResult Wait() {
        int status = 0;
        waitpid(Pid, &status, 0);
        TCliResult r;
        r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Out = ReadAll(Out);
        r.Err = ReadAll(Err);
        return r;
    }

    bool Spawned = false;

  private:
    static bool WaitFor(const std::filesystem::path &file, const std::string &text) {
        for (int i = 0; i < 6000; ++i) {
            if (ReadAll(file).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::filesystem::path Out, Err;
    pid_t Pid = -1;
};

class CliTest : public ::testing::Test {
  protected:
    std::filesystem::path Dir;
    void SetUp() override { Dir = MakeTestDir("plivanto-cli"); }

    // The virtual recorder whose disc is this file of the test's directory.
    std::string Disc(const std::string &medium, const std::string &file = "disc.img") const {
        return VirtualDriveAddress(medium, Dir / file);
    }
};
