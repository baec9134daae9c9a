// On POSIX systems file names and the component's texts are the locale's bytes: UTF-8 here.
#include "ansi_text.h"

std::string ToAnsi(const std::string &utf8) { return utf8; }
std::string FromAnsi(const std::string &ansi) { return ansi; }
