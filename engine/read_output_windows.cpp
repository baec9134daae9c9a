// The read's image file on Windows.
#include "read_output.h"

#include <windows.h>

bool TReadOutput::Open(const std::string &path, bool fresh, int64_t bytes, std::string *why) {
    // Other programs may read the file while it is open here, but can't open it for writing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           fresh ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = bytes;
    // SetEndOfFile cuts or extends the file at the current pointer, so the pointer has to be moved
    // to the wanted size first.
    if (h == INVALID_HANDLE_VALUE || !SetFilePointerEx(h, size, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(h)) {
        *why = "system error " + std::to_string(GetLastError());
        // The error number is already in the text by now, as CloseHandle may change it.
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        return false;
    }
    Handle = reinterpret_cast<intptr_t>(h);
    return true;
}

bool TReadOutput::WriteAt(int64_t offset, const void *data, size_t length) {
    HANDLE h = reinterpret_cast<HANDLE>(Handle);
    const char *from = static_cast<const char *>(data);
    while (length > 0) {
        // The offset travels in two 32-bit halves with each write, so WriteAt doesn't depend on
        // where Open left the file pointer.
        OVERLAPPED at{};
        at.Offset = DWORD(uint64_t(offset));
        at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
        // WriteFile takes a 32-bit length, so a longer buffer goes out in pieces of at most 1 GiB.
        DWORD chunk = length > 0x40000000 ? 0x40000000 : DWORD(length), written = 0;
        if (!WriteFile(h, from, chunk, &written, &at) || written == 0) {
            Why = "system error " + std::to_string(GetLastError());
            return false;
        }
        from += written;
        offset += written;
        length -= written;
    }
    return true;
}

bool TReadOutput::Close() {
    // INVALID_HANDLE_VALUE is -1 as well, the value Handle has while no file is open.
    if (Handle == -1)
        return true;
    HANDLE h = reinterpret_cast<HANDLE>(Handle);
    bool ok = CloseHandle(h) != 0;
    if (!ok)
        Why = "system error " + std::to_string(GetLastError());
    Handle = -1;
    return ok;
}

bool OutputExists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
