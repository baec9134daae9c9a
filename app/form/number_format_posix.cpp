// The user's number form from the environment's locale (LC_ALL, LC_NUMERIC, LANG).
#include "number_format.h"

#include <locale>
#include <stdexcept>

namespace {
// The wide numpunct names separators the narrow one cannot (a narrow no-break space).
std::string Utf8Of(wchar_t c) {
    const auto code = static_cast<uint32_t>(c);
    std::string out;
    // The code point is cut into groups of six bits, with a lead byte whose high bits give the
    // sequence length. U+202F takes the three-byte branch: 0xE0 | 2 is 0xE2, then 0x80 | 0 and
    // 0x80 | 0x2F, giving E2 80 AF.
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    return out;
}
} // namespace

TNumberFormat UserNumberFormat() {
    std::locale user;
    try {
        // The empty name selects the environment's locale and throws when that locale is not
        // installed; the struct's defaults then stand.
        user = std::locale("");
    } catch (const std::runtime_error &) {
        return {};
    }
    const auto &punct = std::use_facet<std::numpunct<wchar_t>>(user);
    const std::string grouping = punct.grouping();
    if (grouping.empty() || grouping[0] <= 0)
        return {};
    TNumberFormat format;
    format.DecimalPoint = Utf8Of(punct.decimal_point());
    format.ThousandsSeparator = Utf8Of(punct.thousands_sep());
    // Only the group next to the decimal point counts: a grouping of 3 then 2 yields 3 throughout.
    format.GroupSize = grouping[0];
    return format;
}
