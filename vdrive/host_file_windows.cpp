// The disc lock and the durable writes on Windows.
#include "vdrive/host_file.h"
#include "vdrive/host_file_os.h"

#include <windows.h>

namespace fs = std::filesystem;

namespace vdrive {
namespace {

// Holds a disc through a byte-range lock on an open handle, and saves text by writing, flushing
// and then moving a file with write-through. Take keeps the handle and whether it created the
// file; Release uses both to decide if an empty file goes away. Each failing call's error code is
// read before cleanup, because a later call can overwrite it.
std::error_code LastError() { return {int(GetLastError()), std::system_category()}; }

} // namespace

bool host::WriteDurably(const fs::path &temp, const std::string &text, std::error_code *ec) {
    // Share mode 0 keeps others from opening the file while it is written, and CREATE_ALWAYS
    // empties a leftover from an earlier save.
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *ec = LastError();
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) &&
              written == text.size() && FlushFileBuffers(h);
    if (!ok)
        *ec = LastError();
    CloseHandle(h);
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}

bool host::MoveOver(const fs::path &from, const fs::path &to, std::error_code *ec) {
    // Write-through makes the call return only once the move is on the disk, so no separate
    // directory flush follows.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *ec = LastError();
    return false;
}

TDiscLock::TResult TDiscLock::Take(const fs::path &file) {
    if (Held())
        return TResult::Taken;
    // Full sharing lets the disc file be opened for reading and writing while the lock is held;
    // exclusion comes from LockFileEx alone.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return TResult::Failed;
    // OPEN_ALWAYS succeeds either way and sets ERROR_ALREADY_EXISTS when the file was there, so
    // this must directly follow the open.
    bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    // Windows locks are mandatory: lock one byte far past any disc, never read or written.
    OVERLAPPED at{};
    // The high half alone puts the byte at 0x7FFFFFFF00000000, just below the limit of a signed
    // 64-bit offset.
    at.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(h);
        return busy ? TResult::Busy : TResult::Failed;
    }
    Handle = reinterpret_cast<intptr_t>(h);
    Created = created;
    File = file;
    return TResult::Taken;
}

bool TDiscLock::Release() {
    if (!Held())
        return false;
    HANDLE h = reinterpret_cast<HANDLE>(Handle);
    LARGE_INTEGER size{};
    // The size needs the open handle, so it is taken before the close; a disc that has gained data
    // is kept.
    bool empty = Created && GetFileSizeEx(h, &size) && size.QuadPart == 0;
    CloseHandle(h); // closing drops the lock
    Handle = NoHandle;
    return empty && DeleteFileW(File.c_str());
}

int BusyError() { return ERROR_SHARING_VIOLATION; }

} // namespace vdrive
