// Names of the writer's input for messages.
#include "fs/fs_node.h"

#include <utility>

// Names are held as UTF-16 and turned to and from UTF-8 here, with bytes that are not valid UTF-8
// kept beside the readable form. NameFromBytes fills that second form, PosixName prefers it, and
// PathText and PathArgument fall back to the path's bytes when a conversion throws. Child goes by
// the readable name alone and returns the first match, or null, so it does not tell apart entries
// that differ only in RawName.
TFsNode *TFsNode::Child(std::u16string_view name) const {
    for (const auto &child : Children)
        if (child->Name == name)
            return child.get();
    return nullptr;
}

std::string NameText(std::u16string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        uint32_t c = name[i];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and ++i steps over the low
        // half. A surrogate without its partner is written as three bytes like other units of its
        // range.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string PosixName(const TFsNode &node) {
    return node.RawName.empty() ? NameText(node.Name) : node.RawName;
}

namespace {

// The code point of the UTF-8 sequence at `at` and its length, or length 0 when the bytes
// there are no valid sequence (overlong, a surrogate, beyond U+10FFFF, cut short).
std::pair<char32_t, size_t> Utf8At(std::string_view bytes, size_t at) {
    const auto lead = uint8_t(bytes[at]);
    if (lead < 0x80)
        return {lead, 1};
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > bytes.size() || lead > 0xF4)
        return {0, 0};
    // Keeps the lead byte's payload bits: five, four or three for lengths 2, 3 and 4.
    char32_t c = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = uint8_t(bytes[at + k]);
        if ((next & 0xC0) != 0x80)
            return {0, 0};
        c = c << 6 | (next & 0x3F);
    }
    // The smallest value for each length: C0 80 decodes to 0, which is below 0x80, and is refused
    // as overlong.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return {0, 0};
    return {c, length};
}

} // namespace

std::u16string NameFromBytes(std::string_view bytes, std::string *raw) {
    std::u16string name;
    bool valid = true;
    for (size_t at = 0; at < bytes.size();) {
        auto [c, length] = Utf8At(bytes, at);
        if (length == 0) {
            // The bad byte is taken alone and reading goes on at the next, so later sequences
            // still decode. One such byte is enough for raw to keep the whole name.
            valid = false;
            c = uint8_t(bytes[at]);
            length = 1;
        }
        if (c >= 0x10000) {
            name += char16_t(0xD800 + ((c - 0x10000) >> 10));
            name += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            name += char16_t(c);
        }
        at += length;
    }
    raw->assign(valid ? std::string_view() : bytes);
    return name;
}

std::string PathText(const std::filesystem::path &path) {
    try {
        return NameText(path.u16string());
    } catch (const std::exception &) {
        std::string raw;
        return NameText(NameFromBytes(path.string(), &raw));
    }
}

std::string PathArgument(const std::filesystem::path &path) {
    try {
        return NameText(path.u16string());
    } catch (const std::exception &) {
        return path.string();
    }
}

std::filesystem::path PathFromUtf8(const std::string &text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
