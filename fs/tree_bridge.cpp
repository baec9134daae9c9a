// The imported tree turned into writer input, and the new files merged into it.
#include "fs/tree_bridge.h"

#include <algorithm>
#include <ctime>

namespace {

int64_t UtcOfLocal(const TSystemTime &t) {
    std::tm fields{};
    fields.tm_year = t.Year - 1900;
    fields.tm_mon = t.Month - 1;
    fields.tm_mday = t.Day;
    fields.tm_hour = t.Hour;
    fields.tm_min = t.Minute;
    fields.tm_sec = t.Second;
    fields.tm_isdst = -1;
    const std::time_t moment = std::mktime(&fields);
    return moment == std::time_t(-1) ? 0 : int64_t(moment);
}

void AddEntries(TFsNode &into, const TDirNode &dir) {
    for (const TFileEntry *e = dir.FirstEntry; e; e = e->Next) {
        auto node = std::make_unique<TFsNode>();
        node->Name = std::u16string(e->LongName, e->LongNameLength);
        node->Modified = UtcOfLocal(e->Modified);
        if (e->SubDir) {
            node->Kind = TFsKind::Directory;
            node->Mode = 0555;
            AddEntries(*node, *e->SubDir);
        } else {
            node->Kind = TFsKind::File;
            node->Mode = 0444;
            node->Size = e->Size;
            // An empty file has no sector; it is still an entry of the earlier session.
            node->OnDisc = true;
            node->DiscSector = e->StartSector;
        }
        into.Children.push_back(std::move(node));
    }
}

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

std::unique_ptr<TFsNode> FsNodesOfTree(const TImportedTree &tree) {
    auto root = std::make_unique<TFsNode>();
    root->Kind = TFsKind::Directory;
    root->Mode = 0755;
    if (tree.Root)
        AddEntries(*root, *tree.Root);
    return root;
}

bool MergeNodes(TFsNode &into, TFsNode &from, bool replace, const std::string &path,
                std::string *error) {
    for (auto &child : from.Children) {
        auto same = std::find_if(into.Children.begin(), into.Children.end(),
                                 [&](const auto &c) { return SameName(c->Name, child->Name); });
        const std::string name = path + "/" + NameText(child->Name);
        if (same == into.Children.end()) {
            into.Children.push_back(std::move(child));
            continue;
        }
        const bool folderOnDisc = (*same)->Kind == TFsKind::Directory;
        if (folderOnDisc && child->Kind == TFsKind::Directory) {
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
    from.Children.clear();
    return true;
}
