// SUSP and RRIP entries, each "XX", length, version 1 and its fields in both byte orders.
#include "fs/rock_ridge.h"

#include "fs/byte_order.h"
#include "fs/disc_time.h"

#include <algorithm>

namespace {

TSuspEntry Entry(const char *tag, size_t bodyLength = 0) {
    TSuspEntry e(4 + bodyLength, 0);
    e[0] = uint8_t(tag[0]);
    e[1] = uint8_t(tag[1]);
    e[2] = uint8_t(e.size());
    e[3] = 1;
    return e;
}

constexpr uint32_t TypeDirectory = 0040000;
constexpr uint32_t TypeFile = 0100000;
constexpr uint32_t TypeLink = 0120000;

constexpr char ExtensionId[] = "RRIP_1991A";
constexpr char ExtensionDescriptor[] =
    "THE ROCK RIDGE INTERCHANGE PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS";
constexpr char ExtensionSource[] = "PLEASE CONTACT DISC PUBLISHER FOR THE PROTOCOL'S SOURCE.  "
                                   "SEE PUBLISHER IDENTIFIER IN PRIMARY VOLUME DESCRIPTOR FOR "
                                   "CONTACT INFORMATION.";

constexpr size_t MaxEntryBody = 250 - 1; // a flags byte before it

TSuspEntry LinkEntry(const std::vector<uint8_t> &body, uint8_t flags) {
    TSuspEntry e = Entry("SL", 1 + body.size());
    e[4] = flags;
    std::copy(body.begin(), body.end(), e.begin() + 5);
    return e;
}

// Takes the components that fit in `room` bytes off the front of an SL body. Readers differ in
// what they put between two SL entries (Linux and pycdlib a slash, libarchive nothing) unless
// the first ends in a component continued in the next, so the cut always falls inside one: a
// piece of the next component, or an empty piece before a "." or "..".
std::vector<uint8_t> CutLinkBody(std::vector<uint8_t> &body, size_t room) {
    size_t at = 0;
    while (at + 2 < body.size() && at + 2 + body[at + 1] + 2 <= room)
        at += 2 + size_t(body[at + 1]);
    std::vector<uint8_t> head(body.begin(), body.begin() + ptrdiff_t(at));
    const uint8_t flags = body[at], length = body[at + 1];
    const bool named = (flags & ~0x01) == 0;
    const uint8_t piece = named ? uint8_t(std::min<size_t>(length, room - at - 2)) : 0;
    head.insert(head.end(), {0x01, piece});
    head.insert(head.end(), body.begin() + ptrdiff_t(at + 2),
                body.begin() + ptrdiff_t(at + 2 + piece));
    body.erase(body.begin(), body.begin() + ptrdiff_t(at + piece));
    body[0] = flags;
    body[1] = uint8_t(length - piece);
    return head;
}

} // namespace

TSuspEntry SuspIndicator() {
    TSuspEntry e = Entry("SP", 3);
    e[4] = 0xBE;
    e[5] = 0xEF;
    return e;
}

TSuspEntry RockRidgeExtension() {
    const std::string id = ExtensionId, des = ExtensionDescriptor, src = ExtensionSource;
    TSuspEntry e = Entry("ER", 4 + id.size() + des.size() + src.size());
    e[4] = uint8_t(id.size());
    e[5] = uint8_t(des.size());
    e[6] = uint8_t(src.size());
    e[7] = 1;
    const std::string text = id + des + src;
    std::copy(text.begin(), text.end(), e.begin() + 8);
    return e;
}

TSuspEntry PosixAttributes(TFsKind kind, uint32_t mode, uint32_t links) {
    const uint32_t type = kind == TFsKind::Directory ? TypeDirectory
                          : kind == TFsKind::Symlink ? TypeLink
                                                     : TypeFile;
    TSuspEntry e = Entry("PX", 32);
    PutBoth32(&e[4], type | (mode & 07777));
    PutBoth32(&e[12], links);
    return e; // owner and group 0
}

TSuspEntry TimeStamps(int64_t unixTime) {
    // The 7-byte form of a directory record's date, or the 17-byte form of a descriptor's
    // (flag 0x80) for a year that its byte cannot hold; both end in the offset from UTC, 0.
    const bool longForm = !FitsRecordDate(unixTime);
    uint8_t stamp[17] = {};
    if (longForm)
        VolumeDate(unixTime, reinterpret_cast<char *>(stamp));
    else
        RecordDate(unixTime, stamp);
    const size_t size = longForm ? 17 : 7;
    TSuspEntry e = Entry("TF", 1 + 3 * size);
    e[4] = uint8_t(0x0E | (longForm ? 0x80 : 0)); // modify, access, attributes
    for (size_t i = 0; i < 3; ++i)
        std::copy(stamp, stamp + size, e.begin() + 5 + ptrdiff_t(size * i));
    return e;
}

std::vector<TSuspEntry> AlternateName(const std::string &utf8Name) {
    std::vector<TSuspEntry> entries;
    for (size_t at = 0; at < utf8Name.size(); at += MaxEntryBody) {
        const std::string part = utf8Name.substr(at, MaxEntryBody);
        TSuspEntry e = Entry("NM", 1 + part.size());
        e[4] = at + part.size() < utf8Name.size() ? 0x01 : 0x00;
        std::copy(part.begin(), part.end(), e.begin() + 5);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<TSuspEntry> SymbolicLink(const std::string &target) {
    // Components: flags (0x01 continues, 0x02 ".", 0x04 "..", 0x08 root), length, bytes.
    std::vector<std::vector<uint8_t>> components;
    size_t at = 0;
    if (!target.empty() && target[0] == '/') {
        components.push_back({0x08, 0});
        at = 1;
    }
    while (at <= target.size()) {
        size_t end = target.find('/', at);
        if (end == std::string::npos)
            end = target.size();
        const std::string part = target.substr(at, end - at);
        // Readers put a slash after each component but the root, which is one itself: a
        // second slash in a row is a root component (as mkisofs and xorriso write it), a
        // slash at the end an empty component after it.
        if (part == ".")
            components.push_back({0x02, 0});
        else if (part == "..")
            components.push_back({0x04, 0});
        else if (part.empty() && end < target.size())
            components.push_back({0x08, 0});
        else {
            for (size_t p = 0; p < part.size() || p == 0; p += 200) {
                const std::string piece = part.substr(p, 200);
                std::vector<uint8_t> c{uint8_t(p + 200 < part.size() ? 0x01 : 0x00),
                                       uint8_t(piece.size())};
                c.insert(c.end(), piece.begin(), piece.end());
                components.push_back(std::move(c));
                if (part.empty())
                    break;
            }
        }
        at = end + 1;
    }
    std::vector<uint8_t> body;
    for (const auto &c : components)
        body.insert(body.end(), c.begin(), c.end());
    std::vector<TSuspEntry> entries;
    while (body.size() > MaxEntryBody)
        entries.push_back(LinkEntry(CutLinkBody(body, MaxEntryBody), 0x01));
    entries.push_back(LinkEntry(body, 0x00));
    return entries;
}

bool SplitEntry(const TSuspEntry &entry, size_t room, TSuspEntry *head, TSuspEntry *tail) {
    const std::string tag{char(entry[0]), char(entry[1])};
    if ((tag != "NM" && tag != "SL") || room <= 5 || entry.size() <= room)
        return false;
    if (tag == "SL") {
        if (room < 5 + 2)
            return false;
        std::vector<uint8_t> body(entry.begin() + 5, entry.end());
        *head = LinkEntry(CutLinkBody(body, room - 5), 0x01);
        *tail = LinkEntry(body, entry[4]);
        return true;
    }
    const size_t cut = room; // as many bytes of the name as fit
    *head = Entry(tag.c_str(), cut - 5 + 1);
    (*head)[4] = 0x01; // continued in the next entry of its kind
    std::copy(entry.begin() + 5, entry.begin() + ptrdiff_t(cut), head->begin() + 5);
    *tail = Entry(tag.c_str(), entry.size() - cut + 1);
    (*tail)[4] = entry[4];
    std::copy(entry.begin() + ptrdiff_t(cut), entry.end(), tail->begin() + 5);
    return true;
}

TSuspEntry ChildLink(uint32_t sector) {
    TSuspEntry e = Entry("CL", 8);
    PutBoth32(&e[4], sector);
    return e;
}

TSuspEntry ParentLink(uint32_t sector) {
    TSuspEntry e = Entry("PL", 8);
    PutBoth32(&e[4], sector);
    return e;
}

TSuspEntry Relocated() { return Entry("RE"); }

TSuspEntry Continuation(uint32_t sector, uint32_t offset, uint32_t length) {
    TSuspEntry e = Entry("CE", 24);
    PutBoth32(&e[4], sector);
    PutBoth32(&e[12], offset);
    PutBoth32(&e[20], length);
    return e;
}
