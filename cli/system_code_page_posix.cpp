// POSIX paths are bytes, handed to the system as they are; the other texts of the arguments
// (a volume name) are read in the encoding the user's locale names, UTF-8 on a desktop.
#include "system_code_page.h"

#include <clocale>

void UseSystemCodePage() { std::setlocale(LC_CTYPE, ""); }
