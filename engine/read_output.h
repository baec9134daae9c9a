// The image file a disc read writes: opened once, written at sector offsets (a continued
// read fills the gaps of the one before), 64-bit sizes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class TReadOutput {
  public:
    TReadOutput() = default;
    ~TReadOutput() { Close(); }
    TReadOutput(const TReadOutput &) = delete;
    TReadOutput &operator=(const TReadOutput &) = delete;

    // fresh: the file is created, or emptied when it exists; else it must exist. It is then
    // sized to bytes (what was not written reads as zeros). False with the system's reason.
    bool Open(const std::string &path, bool fresh, int64_t bytes, std::string *why);
    bool WriteAt(int64_t offset, const void *data, size_t length);
    // False when the system reports a failed write at the close.
    bool Close();
    // The system's reason for the last failed write or close.
    const std::string &Error() const { return Why; }

  private:
    intptr_t Handle = -1;
    std::string Why;
};

// Whether a file (of any kind) exists at the path.
bool OutputExists(const std::string &path);
