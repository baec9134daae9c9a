// THostFile on Windows: ReadFile and WriteFile at an offset.
#include "vdrive/sector_io.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace vdrive {

namespace {
// Gives positional file access with errno-style errors on top of Win32 handles. Each transfer
// passes its offset in an OVERLAPPED, but the handle is opened without the overlapped flag, so
// calls finish before they return. Transfers are cut into chunks and repeated until done, and
// Win32 failures go through ErrnoOf so callers see the same kind of error as on POSIX.
HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Codes without a case of their own become EIO, so a failure never yields 0.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    default: return EIO;
    }
}

// Splits the offset into 32-bit halves: 5 GiB, or 0x140000000, gives OffsetHigh 1 and Offset
// 0x40000000.
OVERLAPPED At(uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = DWORD(offset);
    o.OffsetHigh = DWORD(offset >> 32);
    return o;
}
} // namespace

bool THostFile::Open(const std::string &path, bool forWrite) {
    Close();
    DWORD access = GENERIC_READ | (forWrite ? GENERIC_WRITE : 0);
    // Sharing everything lets the disc lock's handle and other recorders keep the same file open,
    // and lets it be deleted meanwhile.
    HANDLE h = CreateFileW(std::filesystem::path(path).c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           forWrite ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        return false;
    }
    // INVALID_HANDLE_VALUE is -1 as an integer, so a valid handle cannot be mistaken for the
    // closed state.
    Handle = reinterpret_cast<intptr_t>(h);
    return true;
}

bool THostFile::IsOpen() const { return Handle != -1; }

void THostFile::Close() {
    if (Handle != -1)
        CloseHandle(H(Handle));
    Handle = -1;
}

int64_t THostFile::ReadAt(uint64_t offset, uint8_t *data, size_t length) {
    size_t done = 0;
    while (done < length) {
        OVERLAPPED o = At(offset + done);
        // ReadFile counts in 32 bits, so a size_t length is cut to 1 GiB at a time: 3 GiB takes at
        // least three calls.
        DWORD n = 0, chunk = DWORD(std::min<size_t>(length - done, 1u << 30));
        if (!ReadFile(H(Handle), data + done, chunk, &n, &o)) {
            DWORD error = GetLastError();
            // With an explicit offset, reading at or past the end fails with this code; it ends
            // the loop with the bytes read so far.
            if (error == ERROR_HANDLE_EOF)
                break;
            errno = ErrnoOf(error);
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return int64_t(done);
}

bool THostFile::WriteAt(uint64_t offset, const uint8_t *data, size_t length) {
    for (size_t done = 0; done < length;) {
        OVERLAPPED o = At(offset + done);
        DWORD n = 0, chunk = DWORD(std::min<size_t>(length - done, 1u << 30));
        if (!WriteFile(H(Handle), data + done, chunk, &n, &o)) {
            errno = ErrnoOf(GetLastError());
            return false;
        }
        // Advancing by the count actually written moves both the data pointer and the next offset.
        done += n;
    }
    return true;
}

} // namespace vdrive
