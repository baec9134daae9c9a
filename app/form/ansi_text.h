// ImageUnit: the component's texts are in the system's 8-bit code page (ANSI), the form's in
// UTF-8.
#pragma once
#include <string>

std::string ToAnsi(const std::string &utf8);
std::string FromAnsi(const std::string &ansi);
