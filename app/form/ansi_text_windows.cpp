// The component's texts in the ANSI code page (CP_ACP), through UTF-16.
#include "ansi_text.h"

#include <windows.h>

namespace {
// Converts between UTF-8 and the ANSI code page by way of UTF-16, the form Windows converts every
// code page to and from. Both helpers call the system twice, first for the length and then to fill
// a buffer of exactly that size; a failed first call gives an empty string.
std::wstring Wide(const std::string &text, UINT codePage) {
    // The system function rejects a length of 0, so empty text returns early.
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring &wide, UINT codePage) {
    if (wide.empty())
        return {};
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), text.data(), length,
                            nullptr, nullptr);
    return text;
}
} // namespace

// Characters the code page lacks are replaced, so a round trip can change the text.
std::string ToAnsi(const std::string &utf8) { return Narrow(Wide(utf8, CP_UTF8), CP_ACP); }
std::string FromAnsi(const std::string &ansi) { return Narrow(Wide(ansi, CP_ACP), CP_UTF8); }
