// The range of a disc read, from the drive's track information and the volume descriptor.
#include "read_extent.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr uint32_t VolumeDescriptorSector = 16;

// The first sector past what the track holds recorded; 0 for a blank track.
uint64_t RecordedEnd(const TTrackInfo &t) {
    const bool blank = t.Bytes2To7[4] & 0x40;
    const bool nwaValid = t.Bytes2To7[5] & 0x01;
    if (blank)
        return 0;
    const uint64_t end = uint64_t(t.TrackStart) + t.TrackSize;
    if (nwaValid && t.NextWritable > t.TrackStart && t.NextWritable < end)
        return t.NextWritable;
    return end;
}

uint32_t Le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The primary volume descriptor's volume size counts from the disc's start on a disc of
// several sessions, from the track's on an image burned alone; either must fit the track.
uint64_t VolumeEnd(TSCSIDevice &dev, uint32_t start, uint64_t end) {
    std::vector<uint8_t> pvd(2048);
    if (end <= uint64_t(start) + VolumeDescriptorSector ||
        !Read10(dev, start + VolumeDescriptorSector, 1, pvd.data()) || pvd[0] != 1 ||
        std::memcmp(&pvd[1], "CD001", 5) != 0)
        return end;
    const uint64_t size = Le32(&pvd[80]);
    if (size > uint64_t(start) + VolumeDescriptorSector && size <= end)
        return size;
    if (size > VolumeDescriptorSector && start + size <= end)
        return start + size;
    return end;
}

bool Refuse(std::string *why, const std::string &text) {
    *why = text;
    return false;
}
} // namespace

bool FindReadExtent(TSCSIDevice &dev, int session, bool whole, TReadExtent *extent,
                    std::string *why) {
    if (whole) {
        uint64_t end = 0;
        const uint16_t last = GetLastTrackNumber(dev);
        for (uint16_t n = 1; n <= last; ++n)
            if (ReadTrackInformation(dev, n))
                end = std::max(end, RecordedEnd(dev.TrackInfo));
        if (end == 0)
            return Refuse(why, "The disc holds nothing recorded to read");
        *extent = {0, int64_t(end)};
        return true;
    }
    const uint16_t count = GetSessionCount(dev);
    if (count == 0)
        return Refuse(why, "The disc holds no session to read");
    const int chosen = session ? session : count;
    if (chosen > count)
        return Refuse(why, "The disc holds no session " + std::to_string(chosen) + " (it has " +
                               std::to_string(count) + ")");
    if (!ReadSessionTrackInformation(dev, uint16_t(chosen)))
        return Refuse(why, "The drive did not describe session " + std::to_string(chosen));
    const TTrackInfo track = dev.TrackInfo;
    const uint64_t end = RecordedEnd(track);
    if (end <= track.TrackStart)
        return Refuse(why, "Session " + std::to_string(chosen) + " holds nothing recorded");
    *extent = {track.TrackStart, int64_t(VolumeEnd(dev, track.TrackStart, end) - track.TrackStart)};
    return true;
}
