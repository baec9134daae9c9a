// Long identifiers: the name mapped, cut by whole characters to the hierarchy's length with
// room for a number, and numbered until unique.
#include "fs/iso_long_names.h"

#include <string_view>
#include <utility>

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }

// Joliet forbids these besides the control characters.
std::u16string JolietCharacters(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t &unit : out)
        if (unit < 0x20 || std::u16string_view(u"*/:;?\\").find(unit) != std::u16string_view::npos)
            unit = u'_';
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
        const bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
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

// The recorded bytes before a name's last dot and after it, without a Joliet file's ";1":
// big-endian UCS-2 bytes order as their units do, UTF-8 bytes as their code points. Sorting
// runs this for every comparison, so it makes no copies.
std::pair<std::string_view, std::string_view> SortKey(TTreeKind kind, std::string_view id) {
    size_t width = 1;
    if (kind == TTreeKind::Joliet) {
        width = 2;
        id.remove_suffix(id.size() % 2);
        constexpr char version[] = {0, ';', 0, '1'};
        if (id.size() >= 4 && id.substr(id.size() - 4) == std::string_view(version, 4))
            id.remove_suffix(4);
    }
    for (size_t at = id.size(); at >= width; at -= width)
        if (id[at - 1] == '.' && (width == 1 || id[at - 2] == 0))
            return {id.substr(0, at - width), id.substr(at)};
    return {id, {}};
}

} // namespace

std::string UniqueLongName(TTreeKind kind, std::u16string_view name, bool directory,
                           TLongNameSet &used) {
    const std::u16string mapped =
        kind == TTreeKind::Joliet ? JolietCharacters(name) : std::u16string(name);
    const TParts parts = Split(kind, mapped, directory);
    std::u16string id = Join(kind, parts, {});
    unsigned &n = used.Next[Folded(kind, id)];
    while (used.Used.count(Folded(kind, id)))
        id = Join(kind, parts, Numbered(++n));
    used.Used.insert(Folded(kind, id));
    return Recorded(kind, id, directory);
}

bool LongNameBefore(TTreeKind kind, const std::string &a, const std::string &b) {
    return SortKey(kind, a) < SortKey(kind, b);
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
