// The UDF bridge's layout: the tree as it stands in the input (no relocated folders, long
// names), one file entry per directory and file.
#include "fs/udf_layout.h"

#include "fs/udf_records.h"

#include <map>
#include <set>
#include <utility>

namespace {

constexpr size_t FidFixedPart = 38;
constexpr size_t EntryFixedPart = 176;
constexpr size_t ShortAdSize = 8;

uint32_t SectorsOf(uint64_t bytes) { return uint32_t((bytes + 2047) / 2048); }

size_t FidBytes(size_t idBytes) { return (FidFixedPart + idBytes + 3) & ~size_t(3); }

// A CS0 name unique in its directory: a name cut to 255 bytes, or one that another has, gets a
// number before its extension, one that no other entry's own name (in `reserved`) is.
std::string UniqueName(std::u16string_view name, std::set<std::string> &used,
                       const std::set<std::string> &reserved) {
    std::string id = UdfCs0(name);
    const size_t dot = name.rfind(u'.');
    const bool keepExt = dot != std::u16string_view::npos && dot > 0 && name.size() - dot <= 16;
    const std::u16string_view base = keepExt ? name.substr(0, dot) : name;
    const std::u16string_view ext = keepExt ? name.substr(dot) : std::u16string_view();
    for (int n = 1; used.count(id) || (n > 1 && reserved.count(id)); ++n) {
        std::u16string tail = u"~";
        for (char digit : std::to_string(n))
            tail += char16_t(digit);
        tail += ext;
        const size_t unit = id[0] == 8 ? 1 : 2;
        std::u16string cut(base.substr(0, (254 - tail.size() * unit) / unit));
        if (!cut.empty() && cut.back() >= 0xD800 && cut.back() < 0xDC00)
            cut.pop_back(); // half of a pair
        id = UdfCs0(cut + tail);
    }
    used.insert(id);
    return id;
}

bool Collect(TUdfLayout &udf, std::string *error) {
    for (size_t n = 0; n < udf.Nodes.size(); ++n) {
        const TFsNode &node = *udf.Nodes[n].Node;
        if (node.Kind != TFsKind::Directory)
            continue;
        std::set<std::string> used, reserved;
        for (const auto &child : node.Children)
            reserved.insert(UdfCs0(child->Name));
        for (const auto &child : node.Children) {
            if (child->Kind == TFsKind::File &&
                UdfExtentCount(child->Size) > (UdfBlockSize - EntryFixedPart) / ShortAdSize) {
                *error = "\"" + NameText(child->Name) + "\": too large for a UDF file entry";
                return false;
            }
            TUdfNode made;
            made.Node = child.get();
            made.Parent = int(n);
            made.Id = UniqueName(child->Name, used, reserved);
            if (child->Kind == TFsKind::Symlink)
                made.Link = UdfPathComponents(child->LinkTarget);
            udf.Nodes[n].Children.push_back(int(udf.Nodes.size()));
            udf.Nodes.push_back(std::move(made));
        }
    }
    return true;
}

// The first node of the host file that a further name of it stands for, or -1.
int FirstName(const TUdfLayout &udf, std::map<std::pair<uint64_t, uint64_t>, int> &firsts, int n) {
    const TFsNode &node = *udf.Nodes[size_t(n)].Node;
    if (node.Kind != TFsKind::File || node.HostFileId == 0 || node.OnDisc)
        return -1;
    const auto [at, added] = firsts.emplace(std::pair(node.HostDevice, node.HostFileId), n);
    return added ? -1 : at->second;
}

// File entries with each directory's identifiers and each link's target behind its entry. The
// names of one host file share the first one's entry, which counts them.
void PlaceTree(TUdfLayout &udf, uint64_t &next) {
    udf.FileSet = uint32_t(next);
    next += 2;
    std::map<std::pair<uint64_t, uint64_t>, int> firsts;
    for (size_t i = 0; i < udf.Nodes.size(); ++i) {
        TUdfNode &n = udf.Nodes[i];
        n.SameAs = FirstName(udf, firsts, int(i));
        if (n.SameAs >= 0) {
            TUdfNode &first = udf.Nodes[size_t(n.SameAs)];
            n.Entry = first.Entry;
            ++first.Names;
            continue;
        }
        n.Entry = uint32_t(next++);
        size_t bytes = n.Link.size();
        if (n.Node->Kind == TFsKind::Directory) {
            ++udf.Directories;
            bytes = FidBytes(0);
            for (int c : n.Children)
                bytes += FidBytes(udf.Nodes[size_t(c)].Id.size());
        } else {
            ++udf.Files;
        }
        n.Data = uint32_t(next);
        n.DataBytes = uint32_t(bytes);
        next += SectorsOf(bytes);
    }
}

// Whether the tree keeps data of an earlier session, which lies below this one.
bool KeepsEarlierData(const TUdfLayout &udf) {
    for (const TUdfNode &n : udf.Nodes)
        if (n.Node->OnDisc && n.Node->Kind == TFsKind::File && n.Node->Size > 0)
            return true;
    return false;
}

} // namespace

uint64_t UdfExtentCount(uint64_t size) {
    return (size + UdfMaxExtentBytes - 1) / UdfMaxExtentBytes;
}

bool PlanUdf(TIsoLayout &layout, uint64_t &next, std::string *error) {
    TUdfLayout &udf = layout.Udf;
    udf = {};
    udf.Nodes.push_back({layout.Dirs[0].Node, 0, {}, {}, 0, 0, 0, {}});
    if (!Collect(udf, error))
        return false;
    udf.Recognition = uint32_t(next);
    udf.MainSequence = udf.Recognition + 3;
    udf.ReserveSequence = udf.MainSequence + UdfSequenceSectors;
    udf.Integrity = udf.ReserveSequence + UdfSequenceSectors;
    // The partition, which starts at the file set, covers no descriptor and not the anchor.
    next = UdfAnchorSector + 1;
    PlaceTree(udf, next);
    udf.PartitionStart = KeepsEarlierData(udf) ? 0 : layout.Disc(udf.FileSet);
    return true;
}
