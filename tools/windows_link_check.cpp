// Linked by tools/windows-tests.sh (32-bit) to prove that the drive-access libraries resolve
// every symbol on Windows. Run on a Windows machine, it lists the drives it finds.
#include "scsi/qrxSCSILib.h"

#include <cstdio>
#include <memory>

int main() {
    auto dev = std::make_unique<TSCSIDevice>();
    const bool found = ScanDevices(*dev);
    std::printf("drives: %d%s\n", GetDeviceCount(*dev), found ? "" : " (none usable)");
    for (uint8_t i = 0; i < GetDeviceCount(*dev); ++i)
        std::printf("%s\n", GetDeviceName(*dev, i));
    CloseDevice(*dev);
    return found ? 0 : 1;
}
