// Reading the volume recognition sequence (ECMA-167 2/8.3, 3/9.1): each descriptor takes a
// sector, its standard identifier at bytes 1-5.
#include "fs/volume_recognition.h"

#include "fs/iso9660_records.h"

#include <string_view>
#include <vector>

namespace {
constexpr uint32_t FirstDescriptor = 16;
// ISO 9660 descriptors and the extended area together; a longer sequence is not one.
constexpr uint32_t MostDescriptors = 64;
} // namespace

bool SessionHasUdf(TSCSIDevice &dev, uint32_t sessionStart) {
    std::vector<uint8_t> sector(IsoSectorSize);
    bool extended = false;
    for (uint32_t i = 0; i < MostDescriptors; ++i) {
        const uint64_t lba = uint64_t(sessionStart) + FirstDescriptor + i;
        if (lba > UINT32_MAX || !Read10(dev, uint32_t(lba), 1, sector.data()))
            return false;
        const std::string_view id(reinterpret_cast<const char *>(sector.data() + 1), 5);
        if (id == "BEA01")
            extended = true;
        else if (id == "NSR02" || id == "NSR03")
            return extended;
        else if (id != "CD001" && id != "BOOT2" && id != "CDW02")
            return false; // TEA01 ends the area; anything else ends the sequence
    }
    return false;
}
