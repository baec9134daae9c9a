// Paths of the entries below a directory, listed in file-table order.
#include "fs/tree_listing.h"

#include <unordered_map>
#include <utility>

namespace {

// Collects the entries below a directory with their paths, then puts them into file-table order.
// PathsBelow walks with its own stack, so a deep tree costs no call depth, and keys each path by
// the entry's address. ListBelow looks the table's entries up by address, so the order of the walk
// doesn't matter.
std::unordered_map<const TFileEntry *, std::u16string> PathsBelow(const TDirNode *node) {
    std::unordered_map<const TFileEntry *, std::u16string> paths;
    std::vector<std::pair<const TDirNode *, std::u16string>> pending{{node, u"\\"}};
    while (!pending.empty()) {
        auto [dir, prefix] = std::move(pending.back());
        pending.pop_back();
        for (const TFileEntry *e = dir->FirstEntry; e != nullptr; e = e->Next) {
            std::u16string path = prefix + std::u16string(e->LongName, e->LongNameLength);
            if (e->SubDir != nullptr) {
                path += u'\\';
                // Copied, not moved: the same string is still needed for the map entry below.
                pending.emplace_back(e->SubDir, path);
            }
            paths.emplace(e, std::move(path));
        }
    }
    return paths;
}

} // namespace

std::vector<TListedEntry> ListBelow(const TImportedTree &tree, const TDirNode *node) {
    std::vector<TListedEntry> listed;
    if (node == nullptr)
        return listed;
    auto paths = PathsBelow(node);
    for (const auto &entry : tree.FileTable)
        if (auto it = paths.find(entry.get()); it != paths.end())
            listed.push_back({entry.get(), std::move(it->second)});
    return listed;
}
