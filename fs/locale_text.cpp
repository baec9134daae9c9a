// Text in the system code page to and from UTF-16.
#include "fs/locale_text.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

// Upper-cases and compares UTF-16 names, and converts them to and from the C library's multibyte
// encoding one character at a time. Each conversion keeps its shift state in a local mbstate_t, so
// calls share nothing but the process locale. Input that cannot be converted is replaced and the
// loop goes on.
char16_t UpperUnit(char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return unit;
    return static_cast<char16_t>(std::towupper(static_cast<wint_t>(unit)));
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    // Units that are already equal skip the towupper calls.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && UpperUnit(a[i]) != UpperUnit(b[i]))
            return false;
    return true;
}

namespace {

// The next character as one wchar_t. Where wchar_t holds code points, a surrogate pair is
// joined; where it is UTF-16 (Windows), every unit goes on its own.
wchar_t NextWide(std::u16string_view text, size_t &pos) {
    const char16_t unit = text[pos++];
    if constexpr (sizeof(wchar_t) >= 4) {
        if (unit >= 0xD800 && unit <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 &&
            text[pos] <= 0xDFFF) {
            const char32_t low = text[pos++];
            // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            return static_cast<wchar_t>(0x10000 + ((char32_t{unit} - 0xD800) << 10) +
                                        (low - 0xDC00));
        }
    }
    return static_cast<wchar_t>(unit);
}

} // namespace

bool ToSystemCodePage(std::u16string_view text, char *dst, size_t dstSize) {
    std::mbstate_t state{};
    size_t used = 0;
    size_t pos = 0;
    bool fits = true;
    while (pos < text.size()) {
        char bytes[MB_LEN_MAX];
        size_t count = std::wcrtomb(bytes, NextWide(text, pos), &state);
        if (count == static_cast<size_t>(-1)) {
            // After a failed wcrtomb the state is unspecified, so it must be reset before the next
            // character.
            state = std::mbstate_t{};
            bytes[0] = '?';
            count = 1;
        }
        // The extra byte is kept for the terminator: with dstSize 5, two 2-byte characters fit and
        // a third stops the loop.
        if (used + count + 1 > dstSize) {
            fits = false;
            break;
        }
        std::memcpy(dst + used, bytes, count);
        used += count;
    }
    dst[used] = '\0';
    return fits;
}

std::u16string FromSystemCodePage(std::string_view text) {
    std::u16string out;
    std::mbstate_t state{};
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        wchar_t wc = 0;
        size_t used = std::mbrtowc(&wc, p, left, &state);
        // An incomplete character (-2) counts as invalid too, because all remaining bytes were
        // already offered.
        if (used == size_t(-1) || used == size_t(-2)) {
            // Not valid in this encoding: keep the byte as its Latin-1 character.
            wc = static_cast<unsigned char>(*p);
            used = 1;
            state = {};
        } else if (used == 0) {
            // mbrtowc returns 0 for a null character; without this step the loop would never move
            // past it.
            used = 1;
        }
        auto cp = static_cast<char32_t>(wc);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        p += used;
        left -= used;
    }
    return out;
}
