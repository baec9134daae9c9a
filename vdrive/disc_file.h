// The disc on the host: FILE with the sectors, FILE.state with the rest (format in README.md).
#pragma once
#include "vdrive/disc_model.h"
#include "vdrive/sector_io.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vdrive {

std::string StatePath(const std::string &file);
// True when the folders the disc's files are to lie in exist: FILE's (unless the recorder makes
// it on the first write), and that of the file FILE.state links to. False with the folder
// that does not exist named in *error.
bool FoldersExist(const std::string &file, bool madeOnWrite, std::string *error);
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
// flushed, then renamed over it. The folder must exist: a save creates none.
bool SaveState(const std::string &file, const std::string &text, std::string *error,
               int *errorNumber = nullptr);

// The sectors, opened on first use. Blocks past the end of the file read as zeros; the file
// grows only where it is written, so an untouched disc costs no space.
class TSectorFile {
  public:
    void Reset(const std::string &path, bool readOnly);
    bool Read(uint64_t lba, uint32_t blocks, uint8_t *out);
    bool Write(uint64_t lba, uint32_t blocks, const uint8_t *data);
    // Blanking: the file shrinks to nothing. False with the host's errno in *error when it
    // cannot (an immutable or read-only file).
    bool Erase(int *error);
    void Close() { File.Close(); }

  private:
    bool Open(bool forWrite);
    std::string Path;
    bool ReadOnly = false;
    bool Writable = false;
    THostFile File;
};

} // namespace vdrive
