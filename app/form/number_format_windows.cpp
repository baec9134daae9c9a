// The user's number form from the regional settings of Windows.
#include "number_format.h"

#include <windows.h>

namespace {
std::string LocaleText(LCTYPE type) {
    wchar_t text[16] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 16);
    // The length includes the closing null: 0 is a failure and 1 an empty setting. Both return an
    // empty string.
    if (length <= 1)
        return {};
    char utf8[64] = {};
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text, length - 1, utf8, sizeof utf8, nullptr, nullptr);
    return std::string(utf8, size_t(bytes > 0 ? bytes : 0));
}
} // namespace

// Each separator is read by itself, so one that is empty or fails keeps its default without
// affecting the other. GroupSize stays at 3.
TNumberFormat UserNumberFormat() {
    TNumberFormat format;
    if (std::string decimal = LocaleText(LOCALE_SDECIMAL); !decimal.empty())
        format.DecimalPoint = decimal;
    if (std::string thousands = LocaleText(LOCALE_STHOUSAND); !thousands.empty())
        format.ThousandsSeparator = thousands;
    return format;
}
