// The host's file system through GetFileAttributesExW and FindFirstFileW.
#include "fs/host_files.h"

#include "fs/locale_text.h"

#include <windows.h>

namespace {

bool Fail(const std::filesystem::path &path, std::string *error) {
    *error = PathText(path) + ": error " + std::to_string(GetLastError());
    return false;
}

// 100 ns units since 1601 to seconds since 1970.
int64_t UnixTime(const FILETIME &t) {
    const uint64_t ticks = uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
    return int64_t(ticks / 10'000'000u) - 11'644'473'600;
}

} // namespace

// Windows names are UTF-16 already.
THostName HostName(const std::filesystem::path &name) {
    const std::wstring &units = name.native();
    return {std::u16string(units.begin(), units.end()), {}};
}

std::string HostArgument(const std::string &systemText) {
    return NameText(FromSystemCodePage(systemText));
}

bool StatHostPath(const std::filesystem::path &path, THostStat *out, std::string *error) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return Fail(path, error);
    *out = {};
    out->Modified = UnixTime(data.ftLastWriteTime);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        out->Kind = TFsKind::Directory;
        out->Mode = 0755;
    } else {
        // Known now, a file the burn could not read is refused before anything is written.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return Fail(path, error);
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(file, &info) && info.nNumberOfLinks > 1) {
            out->Device = info.dwVolumeSerialNumber;
            out->FileId = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
        }
        CloseHandle(file);
        out->Size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
        out->Mode = data.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0644;
    }
    return true;
}

bool ListHostFolder(const std::filesystem::path &path, std::vector<std::filesystem::path> *names,
                    std::string *error) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((path / L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return Fail(path, error);
    names->clear();
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names->emplace_back(name);
    } while (FindNextFileW(find, &data));
    const bool ok = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return ok || Fail(path, error);
}

// Windows reads ahead of a file read in order on its own; there is no call that starts the
// read of another file's data in the background without a thread that waits for it.
void PrefetchHostFile(const std::filesystem::path &, uint64_t, uint64_t) {}
