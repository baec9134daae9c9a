// Builds without the ASPI for Win32 layer: the layer behaves as if its library were missing.
#include "os_backend.h"

namespace aspi {

bool Load() { return false; }

uint32_t SupportInfo() { return 0; }

uint32_t Execute(TSCSIRequest &request) {
    // Never "pending": a caller must not wait for an event that nothing will signal.
    request.Status = SS_ERR;
    return SS_ERR;
}

uint8_t HostAdapterCount() { return 0; }

bool DiskInfo(uint8_t, uint8_t, uint8_t, uint8_t *) { return false; }

} // namespace aspi
