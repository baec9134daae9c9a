// Main window unit: where the documentation that ships with the program lives.
#pragma once
#include <QString>

// The README installed beside the program (share/doc/plivanto), or the source tree's one
// when the program runs from its build directory; empty when neither exists.
QString InstalledReadme();
