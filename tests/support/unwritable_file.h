// A file this process cannot write or shrink, whoever runs the tests: immutable (chattr +i)
// where the user may set that (root on a file system that has the flag), else read-only by
// its mode (which does not stop root). Made writable again when the guard goes.
#pragma once
#ifndef _WIN32
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class TUnwritableFile {
  public:
    explicit TUnwritableFile(const std::filesystem::path &file) : File(file) {
        namespace fs = std::filesystem;
        if (Run("chattr +i")) {
            Immutable = true;
            Error = EPERM;
        } else if (geteuid() != 0) {
            fs::permissions(File,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            Error = EACCES;
        }
    }
    ~TUnwritableFile() {
        if (Immutable)
            Run("chattr -i");
    }
    TUnwritableFile(const TUnwritableFile &) = delete;
    TUnwritableFile &operator=(const TUnwritableFile &) = delete;

    // 0 when neither works here (root without the immutable flag): the test is skipped.
    int Error = 0;

  private:
    bool Run(const std::string &command) const {
        std::string line = command + " '" + File.string() + "' 2>/dev/null";
        return std::system(line.c_str()) == 0;
    }
    std::filesystem::path File;
    bool Immutable = false;
};
#endif
