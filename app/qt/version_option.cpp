/*
 * Compares the arguments with plain C string calls and answers the first version or help request
 * found; main() then returns 0 without going further.
 */
#include "version_option.h"

#include <plivanto_version.h>

#include <cstdio>
#include <cstring>

namespace {
const char *const Help =
    "Plivanto: write ISO images to CD, DVD and Blu-ray recorders (the window)\n"
    "Usage: plivanto [OPTIONS]\n"
    "\n"
    "Options:\n"
    "  -h,--help                   Print this help message and exit\n"
    "  --version                   Print the version and exit\n"
    "\n"
    "Environment:\n"
    "  PLIVANTO_VIRTUAL_DRIVE      The virtual recorder: virtual:MEDIUM:FILE, or none\n";
} // namespace

bool AnsweredTerminalOption(int argc, char **argv) {
    // Starts past the program name. With "--help --version" only the help is printed; other
    // arguments are skipped without a message.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("plivanto %s\n", PLIVANTO_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Help, stdout);
            return true;
        }
    }
    return false;
}
