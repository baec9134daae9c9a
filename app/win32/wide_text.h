// The Win32 view: UTF-8 on the form's side, UTF-16 on the system's.
#pragma once
#include <string>

std::wstring WideText(const std::string &utf8);
std::string Utf8Text(const std::wstring &wide);
