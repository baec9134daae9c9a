// ImageUnit: where the documentation that ships with the program lives.
#pragma once
#include <string>

// The README installed beside the program (share/doc/plivanto), or the source tree's one
// when the program runs from its build directory; empty when neither exists.
std::string InstalledReadme();
// The folder of the running program's file (UTF-8); empty when it cannot be told.
std::string ProgramFolder();
