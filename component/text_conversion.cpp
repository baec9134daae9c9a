/*
 * Decodes one character at a time with the C locale's decoder and appends it as one or two UTF-16
 * units.
 */
#include "text_conversion.h"

#include <cwchar>

std::u16string AnsiToWide(const std::string &text) {
    std::u16string out;
    std::mbstate_t state{};
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        wchar_t wc = 0;
        size_t used = std::mbrtowc(&wc, p, left, &state);
        if (used == size_t(-1) || used == size_t(-2)) {
            // Not valid in this encoding: keep the byte as its Latin-1 character.
            wc = static_cast<unsigned char>(*p);
            used = 1;
            // After an error the shift state is unspecified, so decoding restarts fresh.
            state = {};
        } else if (used == 0) {
            // A NUL character reports 0 bytes; without this step the loop would never end.
            used = 1;
        }
        auto cp = static_cast<char32_t>(wc);
        if (cp >= 0x10000) {
            // U+1F600 becomes D83D DE00.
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
