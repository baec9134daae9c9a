// Positional reads and writes of the disc file: one system call per transfer, no stream
// buffer between the command's data and the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vdrive {

class THostFile {
  public:
    THostFile() = default;
    ~THostFile() { Close(); }
    THostFile(const THostFile &) = delete;
    THostFile &operator=(const THostFile &) = delete;

    // Opens PATH for reading, or for reading and writing (creating it when missing). False
    // with errno set when it cannot.
    bool Open(const std::string &path, bool forWrite);
    bool IsOpen() const;
    void Close();
    // Reads up to length bytes at offset; the count read (short at the end of the file), or -1
    // with errno set.
    int64_t ReadAt(uint64_t offset, uint8_t *data, size_t length);
    // Writes all length bytes at offset; False with errno set when it cannot.
    bool WriteAt(uint64_t offset, const uint8_t *data, size_t length);

  private:
    intptr_t Handle = -1; // a file descriptor or a Windows handle
};

} // namespace vdrive
