// Source trees and the images that the mastering tools make of them.
#include "iso_maker.h"

#include "files.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string Quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

void WriteSourceTree(const fs::path &root, const std::vector<TSourceFile> &files) {
    for (const TSourceFile &f : files) {
        // The names are UTF-8; a narrow path would be read in the ANSI code page on Windows.
        const fs::path path = root / fs::path(std::u8string(f.Path.begin(), f.Path.end()));
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        for (int64_t i = 0; i < f.Size; ++i)
            out.put(char('a' + i % 26));
        // Closed before the time is set, because a later flush of buffered bytes would move the
        // modification time to now again.
        out.close();
        if (f.UnixTime != 0) {
#ifdef _WIN32
            auto time = std::chrono::sys_seconds(std::chrono::seconds(f.UnixTime));
            fs::last_write_time(path, std::chrono::file_clock::from_sys(time));
#else
            const timespec times[2] = {{f.UnixTime, 0}, {f.UnixTime, 0}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
#endif
        }
    }
}

const char *ToolName(TIsoTool tool) {
    return tool == TIsoTool::Genisoimage ? "genisoimage" : "xorriso";
}

// The shell's lookup exits with 0 only when it finds the program, so the exit status is the answer
// and the printed path is dropped.
bool HaveTool(TIsoTool tool) {
    std::string out;
    return RunCommand(std::string("command -v ") + ToolName(tool), &out);
}

bool MakeIso(TIsoTool tool, const std::string &options, const fs::path &source,
             const fs::path &image, std::string *error) {
    const fs::path log = image.string() + ".log";
    const std::string program =
        tool == TIsoTool::Genisoimage ? "genisoimage -quiet" : "xorriso -as mkisofs";
    // The options stay unquoted so that the shell splits them into words; only the paths are
    // quoted.
    const std::string command = "TZ=UTC " + program + " " + options + " -o " +
                                Quoted(image.string()) + " " + Quoted(source.string()) +
                                " >/dev/null 2>" + Quoted(log.string());
    const bool ok = std::system(command.c_str()) == 0 && fs::exists(image);
    // On success the error string is left untouched, and it may be null. The log has to be read
    // before it is removed below.
    if (!ok && error != nullptr)
        *error = ToolName(tool) + std::string(": ") + ReadAll(log);
    fs::remove(log);
    return ok;
}

uint32_t SectorsOfFile(const fs::path &file) {
    // Rounds up: 2048 bytes give 1 sector, 2049 give 2 and an empty file gives 0.
    return uint32_t((fs::file_size(file) + 2047) / 2048);
}

// The mastering tools and the shell are Linux programs: on Windows every tool is missing and
// the tests that need one are skipped.
bool RunCommand(const std::string &command, std::string *out) {
#ifdef _WIN32
    (void)command;
    out->clear();
    return false;
#else
    // The redirection is appended to the text, so it binds to the last command in it.
    std::FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return false;
    out->clear();
    char buffer[4096];
    size_t n;
    // Reads until every holder of the pipe's write end has closed it; a background process that
    // kept this stdout would block the loop until it exits.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out->append(buffer, n);
    return pclose(pipe) == 0;
#endif
}
