// ImageUnit: finding the README for the documentation label.
#include "documentation.h"
#include "file_checks.h"

#include <system_error>

// Tries the installed copy first, then the source tree's. An unknown program folder leaves the
// first candidate empty, and it is skipped. The result is normalised, so the label opens a path
// without ".." detours.
std::string InstalledReadme() {
    std::string candidates[2] = {{}, PLIVANTO_SOURCE_DIR "/README.md"};
    if (const std::string folder = ProgramFolder(); !folder.empty())
        candidates[0] = Utf8Of(PathOf(folder) / PathOf(PLIVANTO_DOC_FROM_BIN "/README.md"));
    for (const std::string &candidate : candidates) {
        // With an error code, a path that cannot be examined counts as missing instead of
        // throwing.
        std::error_code error;
        if (!candidate.empty() && std::filesystem::is_regular_file(PathOf(candidate), error))
            return Utf8Of(PathOf(candidate).lexically_normal());
    }
    return {};
}
