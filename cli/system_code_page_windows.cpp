// The user's locale carries the ANSI code page, in which Windows hands out the arguments.
#include "system_code_page.h"

#include <clocale>

void UseSystemCodePage() { std::setlocale(LC_CTYPE, ""); }
