// The running program's folder on Linux, from its /proc entry.
#include "documentation.h"
#include "file_checks.h"

#include <system_error>

std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : Utf8Of(program.parent_path());
}
