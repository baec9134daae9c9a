#pragma once
#include <string>

// 8-bit text in the process locale's encoding (the system code page) to UTF-16.
std::u16string AnsiToWide(const std::string &text);
