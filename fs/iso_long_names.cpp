// Long identifiers: the name mapped, cut by whole characters to the hierarchy's length with
// room for a number, and numbered until unique.
#include "fs/iso_long_names.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// Joliet forbids these besides the control characters; UCS-2 has no room for a character
// beyond U+FFFF, whose surrogate pair (or a lone half) becomes one '_'.
std::u16string JolietCharacters(std::u16string_view name) {
    std::u16string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i];
        if (IsHighSurrogate(unit) && i + 1 < name.size() && IsLowSurrogate(name[i + 1]))
            ++i;
        const bool forbidden =
            unit < 0x20 || (unit >= 0xD800 && unit < 0xE000) ||
            std::u16string_view(u"*/:;?\\").find(unit) != std::u16string_view::npos;
        out += forbidden ? u'_' : unit;
    }
    return out;
}

size_t Measure(TTreeKind kind, std::u16string_view text) {
    return kind == TTreeKind::Joliet ? text.size() : NameText(text).size();
}

size_t Room(TTreeKind kind) { return kind == TTreeKind::Joliet ? MaxJolietName : MaxIso1999Name; }

size_t Utf8Bytes(char16_t first, size_t units) {
    return units == 2 ? 4 : first < 0x80 ? 1 : first < 0x800 ? 2 : 3;
}

// The text cut by whole characters until it measures at most `room`.
std::u16string Cut(TTreeKind kind, std::u16string text, size_t room) {
    size_t used = 0;
    for (size_t i = 0; i < text.size();) {
        const bool pair =
            IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
        const size_t units = pair ? 2 : 1;
        used += kind == TTreeKind::Joliet ? units : Utf8Bytes(text[i], units);
        if (used > room) {
            text.resize(i);
            break;
        }
        i += units;
    }
    return text;
}

struct TParts {
    std::u16string Base;
    std::u16string Ext; // with its dot; files only
};

TParts Split(TTreeKind kind, const std::u16string &name, bool directory) {
    const size_t dot = name.rfind(u'.');
    if (directory || dot == std::u16string::npos || dot == 0 ||
        Measure(kind, std::u16string_view(name).substr(dot)) > Room(kind) / 2)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

std::u16string Join(TTreeKind kind, const TParts &parts, const std::u16string &number) {
    const size_t tail = Measure(kind, number + parts.Ext);
    if (number.empty() && Measure(kind, parts.Base) + tail <= Room(kind))
        return parts.Base + parts.Ext;
    return Cut(kind, parts.Base, Room(kind) - tail) + number + parts.Ext;
}

std::u16string Numbered(unsigned n) {
    const std::string digits = "~" + std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Mapped(TTreeKind kind, std::u16string_view name) {
    return kind == TTreeKind::Joliet ? JolietCharacters(name) : std::u16string(name);
}

std::u16string Folded(TTreeKind kind, std::u16string name) {
    if (kind == TTreeKind::Joliet)
        for (char16_t &unit : name)
            unit = FoldedUnit(unit);
    return name;
}

std::string Recorded(TTreeKind kind, const std::u16string &name, bool directory) {
    if (kind == TTreeKind::Iso1999)
        return NameText(name);
    std::string bytes;
    for (char16_t unit : directory ? name : name + u";1") {
        bytes += char(unit >> 8);
        bytes += char(unit & 0xFF);
    }
    return bytes;
}

// A record's identifier in the parts ECMA-119 9.3 orders by: the file name up to the first
// dot, the extension after it and a Joliet file's version after ';'. Big-endian UCS-2 bytes
// order as their units do, UTF-8 bytes as their code points. Sorting runs this for every
// comparison, so it makes no copies.
struct TSortKey {
    std::string_view Name;
    std::string_view Ext;
    std::string_view Version;
};

TSortKey SortKey(TTreeKind kind, std::string_view id) {
    const size_t width = kind == TTreeKind::Joliet ? 2 : 1;
    id.remove_suffix(id.size() % width);
    auto find = [&](std::string_view text, char c) {
        for (size_t at = 0; at + width <= text.size(); at += width)
            if (text[at + width - 1] == c && (width == 1 || text[at] == 0))
                return at;
        return std::string_view::npos;
    };
    TSortKey key;
    if (kind == TTreeKind::Joliet) {
        const size_t semicolon = find(id, ';');
        if (semicolon != std::string_view::npos) {
            key.Version = id.substr(semicolon + width);
            id = id.substr(0, semicolon);
        }
    }
    const size_t dot = find(id, '.');
    key.Name = id.substr(0, dot);
    if (dot != std::string_view::npos)
        key.Ext = id.substr(dot + width);
    return key;
}

// The comparison of two parts, the shorter padded with spaces (in UCS-2 the bytes 00 20).
int Compare(std::string_view a, std::string_view b, size_t width) {
    const size_t size = std::max(a.size(), b.size());
    for (size_t i = 0; i < size; ++i) {
        const auto pad = uint8_t(width == 2 && i % 2 == 0 ? 0 : ' ');
        const uint8_t x = i < a.size() ? uint8_t(a[i]) : pad;
        const uint8_t y = i < b.size() ? uint8_t(b[i]) : pad;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace

void ReserveLongName(TTreeKind kind, std::u16string_view name, bool directory, TLongNameSet &used) {
    const std::u16string mapped = Mapped(kind, name);
    const std::u16string plain = Join(kind, Split(kind, mapped, directory), {});
    used.Reserved.insert(Folded(kind, plain));
    if (plain == name)
        used.Kept.insert(Folded(kind, plain));
}

std::string UniqueLongName(TTreeKind kind, std::u16string_view name, bool directory,
                           TLongNameSet &used) {
    const std::u16string mapped = Mapped(kind, name);
    const TParts parts = Split(kind, mapped, directory);
    std::u16string id = Join(kind, parts, {});
    const std::u16string plain = Folded(kind, id);
    if (used.Used.count(plain) || (id != name && used.Kept.count(plain))) {
        unsigned &n = used.Next[plain];
        do
            id = Join(kind, parts, Numbered(++n));
        while (used.Used.count(Folded(kind, id)) || used.Reserved.count(Folded(kind, id)));
    }
    used.Used.insert(Folded(kind, id));
    return Recorded(kind, id, directory);
}

bool LongNameBefore(TTreeKind kind, const std::string &a, const std::string &b) {
    const size_t width = kind == TTreeKind::Joliet ? 2 : 1;
    const TSortKey x = SortKey(kind, a), y = SortKey(kind, b);
    if (const int name = Compare(x.Name, y.Name, width))
        return name < 0;
    if (const int ext = Compare(x.Ext, y.Ext, width))
        return ext < 0;
    return Compare(x.Version, y.Version, width) > 0;
}

std::string LongVolumeId(TTreeKind kind, std::u16string_view name) {
    const std::u16string text = name.empty() ? u"PLIVANTO" : std::u16string(name);
    if (kind == TTreeKind::Iso1999)
        return NameText(Cut(kind, text, 32));
    return Recorded(kind, Cut(kind, text, 16), true);
}

char16_t FoldedUnit(char16_t u) {
    if ((u >= u'a' && u <= u'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return char16_t(u - 0x20);
    if (u == 0xFF)
        return 0x178;
    if (u >= 0x100 && u <= 0x17F) {
        if (u == 0x130 || u == 0x131 || u == 0x138 || u == 0x149 || u == 0x178 || u == 0x17F)
            return u;
        const bool oddUpper = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
        return oddUpper ? char16_t(u % 2 ? u : u - 1) : char16_t(u & ~1u);
    }
    if ((u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) || (u >= 0x430 && u <= 0x44F))
        return char16_t(u - 0x20);
    if (u >= 0x450 && u <= 0x45F)
        return char16_t(u - 0x50);
    return u;
}
