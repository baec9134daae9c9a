// The range of a disc read, from the drive's track information and the volume descriptor.
#include "read_extent.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr uint32_t VolumeDescriptorSector = 16;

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

// Each track's recorded sectors, in order of their start.
std::vector<TSectorGap> RecordedTracks(TSCSIDevice &dev) {
    std::vector<TSectorGap> tracks;
    const uint16_t last = GetLastTrackNumber(dev);
    for (uint16_t n = 1; n <= last; ++n) {
        if (!ReadTrackInformation(dev, n))
            continue;
        const uint64_t end = RecordedTrackEnd(dev.TrackInfo);
        if (end > dev.TrackInfo.TrackStart)
            tracks.push_back({dev.TrackInfo.TrackStart, int64_t(end - dev.TrackInfo.TrackStart)});
    }
    std::sort(tracks.begin(), tracks.end(),
              [](const TSectorGap &a, const TSectorGap &b) { return a.Start < b.Start; });
    return tracks;
}

// What of [0, end) no track holds.
std::vector<TSectorGap> GapsBetween(const std::vector<TSectorGap> &tracks, int64_t end) {
    std::vector<TSectorGap> gaps;
    if (tracks.empty())
        return gaps; // a drive that describes no track: nothing is taken for a gap
    int64_t at = 0;
    for (const TSectorGap &t : tracks) {
        if (t.Start >= end)
            break;
        if (t.Start > at)
            gaps.push_back({at, t.Start - at});
        at = std::max(at, t.Start + t.Count);
    }
    if (at < end)
        gaps.push_back({at, end - at});
    return gaps;
}

// The volume descriptor set of the session starting at start, through its terminator; empty
// when it holds none.
std::vector<uint8_t> DescriptorSet(TSCSIDevice &dev, uint32_t start, uint64_t end) {
    constexpr uint32_t MostDescriptors = 16;
    std::vector<uint8_t> set, sector(2048);
    for (uint32_t i = 0; i < MostDescriptors; ++i) {
        const uint64_t lba = uint64_t(start) + VolumeDescriptorSector + i;
        if (lba >= end || !Read10(dev, uint32_t(lba), 1, sector.data()) ||
            std::memcmp(&sector[1], "CD001", 5) != 0)
            return {};
        set.insert(set.end(), sector.begin(), sector.end());
        if (sector[0] == 255) // the set terminator
            return set;
    }
    return {};
}

bool Refuse(std::string *why, const std::string &text) {
    *why = text;
    return false;
}
} // namespace

bool FindReadExtent(TSCSIDevice &dev, int session, bool whole, TReadExtent *extent,
                    std::string *why) {
    const std::vector<TSectorGap> recorded = RecordedTracks(dev);
    if (whole) {
        const uint64_t end =
            recorded.empty() ? 0
                             : uint64_t(recorded.back().Start) + uint64_t(recorded.back().Count);
        if (end == 0)
            return Refuse(why, "The disc holds nothing recorded to read");
        *extent = {0, int64_t(end), GapsBetween(recorded, int64_t(end)), {}};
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
    const uint64_t end = RecordedTrackEnd(track);
    if (end <= track.TrackStart)
        return Refuse(why, "Session " + std::to_string(chosen) + " holds nothing recorded");
    const int64_t sectors = int64_t(VolumeEnd(dev, track.TrackStart, end));
    *extent = {0, sectors, GapsBetween(recorded, sectors), {}};
    if (track.TrackStart > 0)
        extent->Descriptors = DescriptorSet(dev, track.TrackStart, end);
    return true;
}
