// The running program's folder on Windows, from its module's file name.
#include "documentation.h"
#include "file_checks.h"

#include <windows.h>

#include <vector>

std::string ProgramFolder() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (length == 0)
            return {};
        if (length < name.size())
            return Utf8Of(std::filesystem::path(std::wstring(name.data(), length)).parent_path());
        name.resize(name.size() * 2);
    }
}
