// The disc on the host: FILE with the sectors, FILE.state with the rest (format in README.md).
#pragma once
#include "vdrive/disc_model.h"
#include "vdrive/sector_io.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vdrive {

std::string StatePath(const std::string &file);
// What the state file was when last looked at, to tell whether another writer changed it.
struct TStateStamp {
    bool Exists = false;
    std::filesystem::file_time_type Time{};
    uintmax_t Size = 0;
    bool operator==(const TStateStamp &) const = default;
};
TStateStamp StampOf(const std::string &file);
// The state file's text; True (and *exists False) when there is none. False with a reason
// when it cannot be read or is no regular file.
bool ReadState(const std::string &file, std::string *text, bool *exists, std::string *error);
// Replaces FILE.state (or the file it links to) with the text through a temporary file,
// flushed, then renamed over it; creates missing directories.
bool SaveState(const std::string &file, const std::string &text, std::string *error,
               int *errorNumber = nullptr);

// The sectors, opened on first use. Blocks past the end of the file read as zeros; the file
// grows only where it is written, so an untouched disc costs no space.
class TSectorFile {
  public:
    void Reset(const std::string &path, bool readOnly);
    bool Read(uint64_t lba, uint32_t blocks, uint8_t *out);
    bool Write(uint64_t lba, uint32_t blocks, const uint8_t *data);
    void Erase(); // blanking: the file shrinks to nothing
    void Close() { File.Close(); }

  private:
    bool Open(bool forWrite);
    std::string Path;
    bool ReadOnly = false;
    bool Writable = false;
    THostFile File;
};

} // namespace vdrive
