// The imported directory tree: its tables, and adding, finding and resetting entries.
#include "fs/qrxTree.h"

#include "fs/file_time.h"
#include "fs/locale_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

// Keeps the imported tree as two owning tables, of file entries and directory nodes, joined by
// plain pointers: a node's FirstEntry and Next chain lists its contents, an entry's SubDir leads
// down to a node, and Parent leads back up. ResetTree must make the root before paths can be
// resolved. AddEntry and AddDirectory look for an existing name first, then append to the tables
// and link the new object. FreeTree drops the tables, whose deleters release the name buffers, so
// pointers obtained earlier are then invalid.
void TFileEntryDeleter::operator()(TFileEntry *entry) const noexcept {
    delete[] entry->LongName;
    delete[] entry->NameCopy;
    delete entry;
}

// Frees only the node and its own name. Its entries and child nodes belong to the tables, so
// following the links here would free them twice.
void TDirNodeDeleter::operator()(TDirNode *node) const noexcept {
    delete[] node->LongName;
    delete node;
}

namespace {

// Characters of the long name that stand in for a missing short name.
constexpr size_t DerivedShortNameLength = 12;
constexpr char RootShortName[] = "ROOT_DIR";
constexpr char UnfitShortName[] = "________.___";

// Stops at the capacity because a name that fills its fixed array may have no terminator.
std::u16string_view BoundedName(const char16_t *name, size_t capacity) {
    size_t length = 0;
    while (length < capacity && name[length] != 0)
        ++length;
    return {name, length};
}

std::u16string_view LongNameOf(const TFindData &data) {
    return BoundedName(data.FileName, std::size(data.FileName));
}

std::u16string_view GivenShortNameOf(const TFindData &data) {
    return BoundedName(data.AlternateFileName, std::size(data.AlternateFileName));
}

// The buffer starts zeroed, so the name is terminated as long as units is greater than the name's
// length. The caller owns the result; here the entry and node deleters free it.
char16_t *NewNameBuffer(std::u16string_view name, size_t units) {
    auto *buffer = new char16_t[units]();
    std::copy(name.begin(), name.end(), buffer);
    return buffer;
}

// Linear search in list order. A null directory simply has no match.
TFileEntry *FindEntryByName(TDirNode *dir, std::u16string_view name) {
    if (dir == nullptr)
        return nullptr;
    for (TFileEntry *entry = dir->FirstEntry; entry != nullptr; entry = entry->Next)
        if (SameNameIgnoringCase({entry->LongName, entry->LongNameLength}, name))
            return entry;
    return nullptr;
}

TFileEntry *NewEntry(TImportedTree &tree, TDirNode *dir) {
    // Held by a unique_ptr until the table takes it, so an exception from push_back leaks nothing.
    // The raw pointer stays valid when the table grows, since only the owning pointers move.
    std::unique_ptr<TFileEntry, TFileEntryDeleter> owned(new TFileEntry{});
    TFileEntry *entry = owned.get();
    tree.FileTable.push_back(std::move(owned));
    tree.FileCount = static_cast<int>(tree.FileTable.size());
    // Following the address of each link makes an empty list and a filled one the same case, and
    // appending at the end keeps entries in the order they were added.
    TFileEntry **link = &dir->FirstEntry;
    while (*link != nullptr)
        link = &(*link)->Next;
    *link = entry;
    return entry;
}

TDirNode *NewNode(TImportedTree &tree) {
    std::unique_ptr<TDirNode, TDirNodeDeleter> owned(new TDirNode{});
    TDirNode *node = owned.get();
    tree.DirTable.push_back(std::move(owned));
    tree.DirCount = static_cast<int>(tree.DirTable.size());
    return node;
}

// The short name of a file entry: the given one, or the start of the long name, upper-cased
// and converted within ShortNameLength + 1 bytes. What does not fit is cut at a whole
// character. A file whose short name has no dot gets one at the end.
void SetFileShortName(TFileEntry &entry, const TFindData &data) {
    std::u16string_view source = GivenShortNameOf(data);
    if (source.empty())
        source = LongNameOf(data).substr(0, DerivedShortNameLength);
    // Counts UTF-16 units, which can differ from the bytes written below when the encoding is
    // multibyte.
    entry.ShortNameLength = static_cast<uint8_t>(source.size());
    std::u16string upper(source);
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperUnit);
    ToSystemCodePage(upper, entry.ShortName, entry.ShortNameLength + 1u);
    if ((data.FileAttributes & FileAttributeDirectory) == 0 &&
        std::strchr(entry.ShortName, '.') == nullptr) {
        // Measured with strlen because the conversion may have stopped before ShortNameLength
        // bytes. For example, "Makefile" without a given short name becomes "MAKEFILE." with
        // length 9.
        const size_t end = std::strlen(entry.ShortName);
        entry.ShortName[end] = '.';
        entry.ShortName[end + 1] = '\0';
        ++entry.ShortNameLength;
    }
}

// Directory short names are upper-cased in a to z only. A name derived from the long name
// must fit 12 bytes; in a multibyte encoding it may not, and then a placeholder stands in.
void SetDirShortName(TDirNode &node, const TFindData &data) {
    std::u16string_view source = GivenShortNameOf(data);
    const bool derived = source.empty();
    if (derived)
        source = LongNameOf(data).substr(0, DerivedShortNameLength);
    node.ShortNameLength = static_cast<uint8_t>(source.size());
    std::u16string upper(source);
    for (char16_t &unit : upper)
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - u'a' + u'A');
    // A derived name gets 13 bytes, terminator included, which is also exactly what the
    // placeholder takes. A given name may use the whole array, and if cut it keeps the characters
    // that fitted.
    const size_t limit = derived ? DerivedShortNameLength + 1 : sizeof node.ShortName;
    if (!ToSystemCodePage(upper, node.ShortName, limit) && derived)
        std::memcpy(node.ShortName, UnfitShortName, sizeof UnfitShortName);
}

} // namespace

void FreeTree(TImportedTree &tree) {
    // Replacing the table destroys its owning pointers and so runs the deleter on each entry.
    tree.FileTable = decltype(tree.FileTable)();
    tree.FileCount = 0;
    tree.DirTable = decltype(tree.DirTable)();
    tree.DirCount = 0;
    tree.Root = nullptr;
}

void ResetTree(TImportedTree &tree) {
    FreeTree(tree);
    TDirNode *root = NewNode(tree);
    // Being its own parent gives upward walks a place to end, which DirectoryPath tests for.
    root->Parent = root;
    std::memcpy(root->ShortName, RootShortName, sizeof RootShortName);
    root->ShortNameLength = static_cast<uint8_t>(std::strlen(RootShortName));
    tree.Root = root;
}

TFileEntry *FindEntry(TDirNode *dir, const char16_t *name) {
    return name == nullptr ? nullptr : FindEntryByName(dir, name);
}

std::u16string DirectoryPath(const TImportedTree &tree, const TDirNode *node) {
    std::vector<const TDirNode *> chain;
    // Collects nodes from the innermost outward, leaving out the root; the reverse loop below then
    // writes them outermost first.
    for (const TDirNode *n = node; n != nullptr && n != tree.Root && n->Parent != n; n = n->Parent)
        chain.push_back(n);
    std::u16string path(1, u'\\');
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->LongName != nullptr)
            path.append((*it)->LongName, (*it)->LongNameLength);
        path += u'\\';
    }
    return path;
}

TDirNode *FindDirectory(const TImportedTree &tree, const char16_t *path) {
    const std::u16string_view text = path == nullptr ? u"" : path;
    if (text.empty() || text == u"\\")
        return tree.Root;
    TDirNode *node = tree.Root;
    size_t pos = 0;
    while (node != nullptr) {
        while (pos < text.size() && text[pos] == u'\\')
            ++pos;
        // Without a further backslash, find returns npos and min turns it into the end of the
        // text.
        const size_t end = std::min(text.find(u'\\', pos), text.size());
        const TFileEntry *entry = FindEntryByName(node, text.substr(pos, end - pos));
        if (entry == nullptr)
            return nullptr;
        // The component ends the path, or only one backslash follows it.
        if (end + 1 >= text.size())
            return entry->SubDir;
        node = entry->SubDir;
        pos = end;
    }
    return nullptr;
}

TFileEntry *AddEntry(TImportedTree &tree, TDirNode *dir, const TFindData &data,
                     uint32_t startSector) {
    const std::u16string_view name = LongNameOf(data);
    if (dir == nullptr || name.size() > MaxLongNameLength)
        return nullptr;
    // Comes before the capacity check, so a name already present is still found when the file
    // table is full.
    if (TFileEntry *existing = FindEntryByName(dir, name))
        return existing;
    if (tree.FileCount >= MaxFileEntries)
        return nullptr;

    TFileEntry *entry = NewEntry(tree, dir);
    entry->LongNameLength = static_cast<uint8_t>(name.size());
    entry->Modified = FileTimeToLocalTime(data.LastWriteTime);
    SetFileShortName(*entry, data);
    entry->LongName = NewNameBuffer(name, name.size() + 5);
    // Joins the two 32-bit halves: high 1 and low 0 give 4294967296 bytes.
    entry->Size = (uint64_t{data.FileSizeHigh} << 32) | data.FileSizeLow;
    entry->NameCopy = NewNameBuffer(name, name.size() + 1);
    // Sector 0 means that no place on the disc is given, as AddDirectory passes; StartSector and
    // OnDisc then keep their initial zeros.
    if (startSector != 0) {
        entry->StartSector = startSector;
        entry->OnDisc = 1;
    }
    entry->Attributes = data.FileAttributes;
    return entry;
}

TDirNode *AddDirectory(TImportedTree &tree, TDirNode *parent, const TFindData &data) {
    if (parent == nullptr)
        return nullptr;
    const std::u16string_view name = LongNameOf(data);
    // DirectoryPath ends in a backslash, so the name can be appended directly to form the path to
    // look up.
    std::u16string path = DirectoryPath(tree, parent);
    path.append(name);
    if (TDirNode *existing = FindDirectory(tree, path.c_str()))
        return existing;
    // The new directory's own path ends in a backslash.
    if (path.size() + 1 > MaxPathLength || tree.DirCount >= MaxDirNodes ||
        (tree.FileCount >= MaxFileEntries && FindEntryByName(parent, name) == nullptr))
        return nullptr;

    // Made only after the limit checks above, so a full table adds no node.
    TDirNode *node = NewNode(tree);
    TFileEntry *entry = AddEntry(tree, parent, data, 0);
    if (entry == nullptr)
        return nullptr;
    // Makes the node reachable from above for FindDirectory; Parent, set below, lets DirectoryPath
    // climb back from it. The directory table remains the owner.
    entry->SubDir = node;
    SetDirShortName(*node, data);
    node->LongNameLength = static_cast<uint8_t>(name.size());
    node->LongName = NewNameBuffer(name, name.size() + 5);
    node->Parent = parent;
    return node;
}
