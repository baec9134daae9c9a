// The durable file replacement over the host calls, and what the lock shares on every system.
#include "vdrive/host_file.h"
#include "vdrive/host_file_os.h"

namespace fs = std::filesystem;

namespace vdrive {
namespace {

// Saves a file by making the new text durable under the same name plus .tmp and only then moving
// it over the target, so a save that fails leaves the old contents in place.
fs::path TempOf(const fs::path &path) {
    fs::path temp = path;
    temp += ".tmp";
    return temp;
}

std::string Failure(const char *what, const fs::path &file, const std::error_code &ec) {
    return std::string("cannot ") + what + " '" + file.string() + "': " + ec.message();
}

} // namespace

bool SaveFileAtomically(const fs::path &path, const std::string &text, std::string *error,
                        int *errorNumber) {
    fs::path temp = TempOf(path);
    std::error_code ec;
    bool written = host::WriteDurably(temp, text, &ec);
    if (written && host::MoveOver(temp, path, &ec))
        return true;
    *error = Failure(written ? "replace" : "write", written ? path : temp, ec);
    // The default condition maps a Windows system code to its errno equivalent where one is known.
    if (errorNumber)
        *errorNumber = ec.default_error_condition().value();
    // WriteDurably removes its own failed file, so only a failed move leaves one here.
    if (written) {
        std::error_code ignored;
        fs::remove(temp, ignored);
    }
    return false;
}

} // namespace vdrive
