// The ASPI for Win32 layer (WNASPI32.DLL), loaded by name. The DLL exists only as a 32-bit
// module, so a 64-bit build treats it as absent; the rest is compiled in both so it keeps
// building.
#include "os_backend.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr uint8_t SC_HA_INQUIRY = 0;
constexpr uint8_t SC_GET_DISK_INFO = 6;

// The ASPI request blocks we send besides SRB_ExecSCSICmd (TSCSIRequest), in the layer's
// documented field order. Every field is naturally aligned, so no packing is needed.
struct THostAdapterInquiry {
    uint8_t Cmd;
    uint8_t Status;
    uint8_t HaId;
    uint8_t Flags;
    uint32_t Reserved;
    uint8_t AdapterCount;
    uint8_t AdapterScsiId;
    uint8_t ManagerId[16];
    uint8_t Identifier[16];
    uint8_t Unique[16];
    uint16_t Reserved1;
};
static_assert(sizeof(THostAdapterInquiry) == 60);
static_assert(offsetof(THostAdapterInquiry, AdapterCount) == 8);
static_assert(offsetof(THostAdapterInquiry, Unique) == 42);

struct TDiskInfoRequest {
    uint8_t Cmd;
    uint8_t Status;
    uint8_t HaId;
    uint8_t Flags;
    uint32_t Reserved;
    uint8_t Target;
    uint8_t Lun;
    uint8_t DriveFlags;
    uint8_t DriveNumber; // the layer's Int 13h drive number: 0 is A:
    uint8_t Heads;
    uint8_t Sectors;
    uint8_t Reserved1[10];
};
static_assert(sizeof(TDiskInfoRequest) == 24);
static_assert(offsetof(TDiskInfoRequest, Target) == 8);
static_assert(offsetof(TDiskInfoRequest, DriveNumber) == 11);

using TSupportInfoProc = DWORD(__cdecl *)();
using TSendCommandProc = DWORD(__cdecl *)(void *request);

struct TAspiEntries {
    TSupportInfoProc SupportInfo = nullptr;
    TSendCommandProc SendCommand = nullptr;
};

// GetProcAddress hands out a generic function pointer; the layer's own signature is fixed.
template <typename T> T EntryPoint(HMODULE module, const char *name) {
    return reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

TAspiEntries LoadEntries() {
    TAspiEntries entries;
    if constexpr (sizeof(void *) != 4)
        return entries;
    // The module stays loaded for the life of the process: its entry points are used until exit.
    HMODULE module = LoadLibraryW(L"WNASPI32.DLL");
    if (module == nullptr)
        return entries;
    entries.SupportInfo = EntryPoint<TSupportInfoProc>(module, "GetASPI32SupportInfo");
    entries.SendCommand = EntryPoint<TSendCommandProc>(module, "SendASPI32Command");
    if (entries.SupportInfo == nullptr || entries.SendCommand == nullptr) {
        FreeLibrary(module);
        entries = {};
    }
    return entries;
}

// Loaded at most once and read-only afterwards, so the scan (main thread) and the jobs'
// commands (worker threads) share it safely.
const TAspiEntries &Entries() {
    static const TAspiEntries entries = LoadEntries();
    return entries;
}

} // namespace

namespace aspi {

bool Load() { return Entries().SendCommand != nullptr; }

uint32_t SupportInfo() { return Load() ? Entries().SupportInfo() : 0; }

uint32_t Execute(TSCSIRequest &request) {
    if (!Load()) {
        request.Status = SS_ERR;
        return SS_ERR;
    }
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    request.PostProc = event;
    const uint32_t result = Entries().SendCommand(&request);
    if (result == SS_PENDING && event != nullptr)
        WaitForSingleObject(event, INFINITE);
    if (event != nullptr) {
        ResetEvent(event);
        CloseHandle(event);
    }
    request.PostProc = nullptr;
    return result;
}

uint8_t HostAdapterCount() {
    if (!Load())
        return 0;
    THostAdapterInquiry inquiry = {};
    inquiry.Cmd = SC_HA_INQUIRY;
    Entries().SendCommand(&inquiry);
    return inquiry.AdapterCount;
}

bool DiskInfo(uint8_t hostAdapter, uint8_t target, uint8_t lun, uint8_t *driveNumber) {
    if (!Load())
        return false;
    TDiskInfoRequest info = {};
    info.Cmd = SC_GET_DISK_INFO;
    info.HaId = hostAdapter;
    info.Target = target;
    info.Lun = lun;
    if (Entries().SendCommand(&info) != SS_COMP)
        return false;
    *driveNumber = info.DriveNumber;
    return true;
}

} // namespace aspi
