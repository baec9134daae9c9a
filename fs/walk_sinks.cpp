// The imported tree and the writer's input as the directory walk fills them.
#include "fs/walk_sinks.h"

#include "fs/qrxTree.h"

#include <algorithm>

namespace {

// Stores what a directory walk finds in one of two trees: TTreeSink fills the imported tree
// through find-data records, TNodeSink builds the nodes that the writer takes as input. Both name
// directories by their index in Dirs: AddDirectory returns it, or Refused, and later calls pass it
// back as `dir`. A directory must therefore be added before its contents, and a slot in Dirs is
// not removed here, so that indices stay valid.
TFindData Describe(const std::u16string &name, uint32_t attributes, uint64_t size, uint64_t time) {
    TFindData data{};
    data.FileAttributes = attributes;
    data.LastWriteTime = time;
    data.FileSizeHigh = uint32_t(size >> 32);
    data.FileSizeLow = uint32_t(size);
    std::copy_n(name.begin(), std::min(name.size(), std::size(data.FileName) - 1), data.FileName);
    return data;
}

// File times count 100 ns units from 1601-01-01; 0 is no time.
int64_t UnixTimeOf(uint64_t fileTime) {
    constexpr int64_t SecondsFrom1601To1970 = 11644473600;
    // Without the test, 0 would come out as a date in 1601. 116444736000000000 is the start of
    // 1970 and gives 0 too.
    return fileTime == 0 ? 0 : int64_t(fileTime / 10'000'000u) - SecondsFrom1601To1970;
}

bool IsDigits(std::u16string_view text) {
    // True for an empty text as well, so WithoutVersion also strips a bare ";" at the end.
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

bool TTreeSink::Full() const { return Tree.FileCount >= MaxFileEntries; }

std::u16string TTreeSink::PathOf(size_t dir) const { return DirectoryPath(Tree, Dirs[dir]); }

bool TTreeSink::AddFile(size_t dir, const TWalkEntry &entry) {
    return AddEntry(Tree, Dirs[dir],
                    Describe(entry.Name, FileAttributeNormal, entry.Size, entry.Time),
                    entry.Start) != nullptr;
}

// A name the tree cannot hold, or that a file of the directory holds, is refused.
size_t TTreeSink::AddDirectory(size_t dir, const TWalkEntry &entry) {
    const TFileEntry *same = FindEntry(Dirs[dir], entry.Name.c_str());
    if (entry.Name.size() > MaxLongNameLength || (same != nullptr && same->SubDir == nullptr))
        return Refused;
    TDirNode *child = ::AddDirectory(Tree, Dirs[dir],
                                     Describe(entry.Name, FileAttributeDirectory, 0, entry.Time));
    if (child == nullptr)
        return Refused;
    Dirs.push_back(child);
    return Dirs.size() - 1;
}

bool TNodeSink::Full() const { return Names.size() >= size_t(MaxFileEntries); }

std::u16string TNodeSink::PathOf(size_t dir) const {
    std::u16string path = u"\\";
    // Climbs to the root at index 0 and puts each name in front: "\" becomes "\B\" and then
    // "\A\B\". A dropped directory has no node left and shows as "?".
    for (size_t at = dir; at != 0; at = Dirs[at].Parent)
        path.insert(0, u"\\" + (Dirs[at].Node ? Dirs[at].Node->Name : u"?"));
    return path;
}

// Without Rock Ridge the name is the hierarchy's own: Joliet's as it is, an ISO 9660 file
// identifier without its version.
TFsNode *TNodeSink::Add(size_t dir, const TWalkEntry &entry) {
    const TRockRidgeFacts *rr = entry.RockRidge;
    const bool named = rr != nullptr && rr->HasName;
    std::u16string name = named || entry.Directory ? entry.Name : WithoutVersion(entry.Name);
    TFsNode *parent = Dirs[dir].Node;
    // The insertion comes last, so a name is only taken when there is a parent and room for it. It
    // also refuses a second entry of the same name in the directory.
    if (parent == nullptr || Full() || !Names.insert({dir, name}).second)
        return nullptr;
    auto node = std::make_unique<TFsNode>();
    node->Name = std::move(name);
    node->Modified = rr != nullptr && rr->HasTime ? rr->Modified : UnixTimeOf(entry.Time);
    const bool moded = rr != nullptr && rr->HasMode;
    // A recorded mode decides the kind; a link target alone counts only when there is no mode.
    const bool link =
        rr != nullptr && (moded ? (rr->Mode & ModeTypeMask) == ModeLink : rr->HasLink);
    if (entry.Directory) {
        node->Kind = TFsKind::Directory;
        node->Mode = moded ? rr->Mode & 07777 : 0555;
    } else if (link) {
        node->Kind = TFsKind::Symlink;
        node->Mode = moded ? rr->Mode & 07777 : 0777;
        node->LinkTarget = rr->LinkTarget;
    } else {
        node->Kind = TFsKind::File;
        node->Mode = moded ? rr->Mode & 07777 : 0444;
        node->Size = entry.Size;
        // An empty file has no sector; it is still an entry of the earlier session.
        node->OnDisc = true;
        node->DiscSector = entry.Start;
    }
    parent->Children.push_back(std::move(node));
    // The node is owned through a pointer, so this address stays good when Children grows.
    return parent->Children.back().get();
}

bool TNodeSink::AddFile(size_t dir, const TWalkEntry &entry) { return Add(dir, entry) != nullptr; }

size_t TNodeSink::AddDirectory(size_t dir, const TWalkEntry &entry) {
    TFsNode *node = Add(dir, entry);
    if (node == nullptr)
        return Refused;
    Dirs.push_back({node, dir});
    return Dirs.size() - 1;
}

void TNodeSink::DropIfEmpty(size_t dir) {
    TFsNode *node = Dirs[dir].Node;
    TFsNode *parent = Dirs[Dirs[dir].Parent].Node;
    // The root, a directory already dropped and one with children are kept as they are.
    if (dir == 0 || node == nullptr || parent == nullptr || !node->Children.empty())
        return;
    std::erase_if(parent->Children, [&](const auto &child) { return child.get() == node; });
    // The node is destroyed by now. With null in its slot, Add refuses entries for this index
    // instead of reaching freed memory.
    Dirs[dir].Node = nullptr;
}

std::u16string WithoutVersion(const std::u16string &identifier) {
    const size_t mark = identifier.rfind(u';');
    // Only digits after the last semicolon are a version: "a;b" stays whole.
    if (mark == std::u16string::npos || !IsDigits(std::u16string_view(identifier).substr(mark + 1)))
        return identifier;
    std::u16string name = identifier.substr(0, mark);
    // An ISO 9660 name without extension still has its dot: "README.;1" becomes "README",
    // "A.TXT;1" becomes "A.TXT".
    if (name.size() > 1 && name.back() == u'.')
        name.pop_back();
    // An identifier such as ";1" would leave nothing, so it is kept.
    return name.empty() ? identifier : name;
}
