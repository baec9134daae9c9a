// The disc on the host: FILE with the sectors, FILE.state with the rest (format in README.md).
#pragma once
#include "vdrive/disc_model.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace vdrive {

std::string StatePath(const std::string &file);
// False with a reason when the state file exists but cannot be read or understood, or is no
// regular file; True (and *exists False) when there is none.
bool LoadState(const std::string &file, TDisc *disc, bool *exists, std::string *error);
// Writes FILE.state through a temporary file and a rename, creating parent directories.
bool SaveState(const std::string &file, const TDisc &disc, std::string *error);

// The sectors, opened on first use. Blocks past the end of the file read as zeros; the file
// grows only where it is written, so an untouched disc costs no space.
class TSectorFile {
  public:
    void Reset(const std::string &path, bool readOnly);
    bool Read(uint64_t lba, uint32_t blocks, uint8_t *out);
    bool Write(uint64_t lba, uint32_t blocks, const uint8_t *data);
    bool Flush();
    void Erase(); // blanking: the file shrinks to nothing
    void Close() { Stream.close(); }

  private:
    bool Open(bool forWrite);
    std::string Path;
    bool ReadOnly = false;
    bool Writable = false;
    std::fstream Stream;
};

} // namespace vdrive
