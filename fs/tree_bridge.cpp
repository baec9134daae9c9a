// The entries of an earlier session and the new files merged into them.
#include "fs/tree_bridge.h"

#include <algorithm>

namespace {

// Finds where the data of files already on the disc ends, and merges a tree of new entries into an
// existing one. MergeNodes moves the nodes rather than copying them and calls itself where both
// sides have a folder of the same name. Names match through SameName, which folds only the letters
// a to z, so accented letters that differ in case remain different names.
char16_t Folded(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Folded(x) == Folded(y); });
}

} // namespace

uint32_t OnDiscEnd(const TFsNode &root) {
    uint64_t end = 0;
    for (const std::unique_ptr<TFsNode> &child : root.Children) {
        if (child->Kind == TFsKind::Directory)
            end = std::max<uint64_t>(end, OnDiscEnd(*child));
        else if (child->OnDisc && child->Size > 0)
            end = std::max<uint64_t>(end, child->DiscSector + (child->Size + 2047) / 2048);
    }
    return uint32_t(std::min<uint64_t>(end, UINT32_MAX));
}

bool MergeNodes(TFsNode &into, TFsNode &from, bool replace, const std::string &path,
                std::string *error) {
    for (auto &child : from.Children) {
        // The search also meets entries moved in earlier by this loop, so two names in `from` that
        // differ only in case collide too.
        auto same = std::find_if(into.Children.begin(), into.Children.end(),
                                 [&](const auto &c) { return SameName(c->Name, child->Name); });
        const std::string name = path + "/" + NameText(child->Name);
        if (same == into.Children.end()) {
            into.Children.push_back(std::move(child));
            continue;
        }
        const bool folderOnDisc = (*same)->Kind == TFsKind::Directory;
        if (folderOnDisc && child->Kind == TFsKind::Directory) {
            // A refusal further down ends the whole merge, and what was moved before it stays in
            // `into`.
            if (!MergeNodes(**same, *child, replace, name, error))
                return false;
            continue;
        }
        // Replacing would drop a whole folder, or bury a file under one.
        if (folderOnDisc != (child->Kind == TFsKind::Directory)) {
            *error = name + (folderOnDisc ? ": the disc holds a folder of that name, and a file "
                                            "never replaces a folder"
                                          : ": the disc holds a file of that name, and a folder "
                                            "never replaces a file");
            return false;
        }
        if (!replace) {
            *error = name + ": the disc holds an entry of that name already";
            return false;
        }
        *same = std::move(child);
    }
    // What is left here are moved-from null pointers and folders already emptied.
    from.Children.clear();
    return true;
}
