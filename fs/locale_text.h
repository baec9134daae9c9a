// Text services of the imported tree, following the process locale (LC_CTYPE): case-insensitive
// comparison of UTF-16 names and conversion to the locale's multibyte encoding, which stands
// for the ANSI code page.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// One UTF-16 unit upper-cased by towupper; surrogates come back unchanged.
char16_t UpperUnit(char16_t unit);

// Equal length and equal units after UpperUnit.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b);

// Converts the text into dst, zero-terminated, writing whole characters only and never more
// than dstSize bytes (dstSize >= 1). A character the encoding cannot represent becomes '?',
// as the ANSI code page's default character. Returns false when not every character fit.
bool ToSystemCodePage(std::u16string_view text, char *dst, size_t dstSize);

// 8-bit text in the locale's encoding to UTF-16. A byte that is not valid in the encoding
// stands for its Latin-1 character.
std::u16string FromSystemCodePage(std::string_view text);
