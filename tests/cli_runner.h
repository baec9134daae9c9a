// Runs plivanto-cli as a user would and captures what it prints.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

struct TCliResult {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

inline std::string ReadAll(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `env` is a prefix of VAR=value words for the command line ("" for none).
inline TCliResult RunCli(const std::string &args, const std::filesystem::path &scratch,
                         const std::string &env = "") {
    auto out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    std::string cmd = "env " + env + " " + Quote(PLIVANTO_CLI) + " " + args + " >" +
                      Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    int status = std::system(cmd.c_str());
    TCliResult r;
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = ReadAll(out);
    r.Err = ReadAll(err);
    return r;
}
