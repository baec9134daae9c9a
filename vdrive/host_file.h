// What the disc files need from the host beyond standard C++: a lock that keeps a disc to one
// writer across processes, and a file replaced whole, durably.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace vdrive {

// An exclusive lock on the disc file, held until Release; other processes, and other opens in
// this one, are refused it.
class TDiscLock {
  public:
    enum class TResult { Taken, Busy, Failed };

    TDiscLock() = default;
    ~TDiscLock() { Release(); }
    TDiscLock(const TDiscLock &) = delete;
    TDiscLock &operator=(const TDiscLock &) = delete;

    // Creates the file when it is missing, not its folder. Failed: the host cannot lock it
    // (no rights to create it, no such folder, a file system without locks).
    TResult Take(const std::filesystem::path &file);
    // A file that Take created and that is still empty is removed: a disc never written
    // leaves no file. True when it was.
    bool Release();
    bool Held() const { return Handle != NoHandle; }

  private:
    static constexpr intptr_t NoHandle = -1;
    intptr_t Handle = NoHandle; // a file descriptor or a Windows handle
    bool Created = false;
    std::filesystem::path File;
};

// The error number an open gives on this host for a device another program holds.
int BusyError();

// Replaces PATH with the text: written to PATH.tmp, flushed to the disk, renamed over PATH.
// On failure, error says what failed and errorNumber (when given) is the host's errno.
bool SaveFileAtomically(const std::filesystem::path &path, const std::string &text,
                        std::string *error, int *errorNumber = nullptr);

} // namespace vdrive
