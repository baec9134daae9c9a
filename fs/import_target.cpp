// The lists of paths an import reports.
#include "fs/import_target.h"

void TImportedPaths::Note(const std::u16string &path) {
    // A directory that fails in several ways, or in several sectors, counts once.
    if (!Seen.insert(path).second)
        return;
    ++Count;
    if (Paths.size() < NamedAtMost)
        Paths.push_back(path);
}
