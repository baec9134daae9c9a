// The disc as `info` describes it: its status from the disc information, its sessions from
// each track's information, the room a new session has, and the volume label of the last
// session's ISO 9660 file system.
#include "qrxZavBPro.h"

#include "fs/iso9660_records.h"
#include "fs/session_areas.h"
#include "wire/disc_info.h"

#include <algorithm>
#include <vector>

namespace {
constexpr uint32_t PrimaryDescriptorOffset = 16;

TDiscStatus StatusOf(uint8_t status) {
    switch (status) {
    case disc_info::Blank: return TDiscStatus::Blank;
    case disc_info::Appendable: return TDiscStatus::Appendable;
    case disc_info::Complete: return TDiscStatus::Complete;
    default: return TDiscStatus::Other;
    }
}

// The recorded sessions, as the front ends take them.
std::vector<TSessionExtent> SessionExtents(TSCSIDevice &dev, uint16_t lastTrack) {
    std::vector<TSessionExtent> extents;
    for (const TSessionArea &s : RecordedSessions(dev, lastTrack))
        extents.push_back(
            {s.Number, s.Start, uint32_t(std::min<uint64_t>(s.End - s.Start, UINT32_MAX))});
    return extents;
}

bool ReadPrimaryDescriptor(TSCSIDevice &dev, uint32_t sessionStart, TVolumeDescriptor *volume) {
    std::vector<uint8_t> sector(SectorSize);
    return Read10(dev, sessionStart + PrimaryDescriptorOffset, 1, sector.data()) &&
           DecodeVolumeDescriptor(sector.data(), volume) && volume->Type == PrimaryVolumeDescriptor;
}

// A disc written in sessions takes a new one in its last (invisible) track.
int64_t SequentialFree(TSCSIDevice &dev, TDiscStatus status, uint16_t lastTrack) {
    if (status == TDiscStatus::Complete || status == TDiscStatus::Incomplete)
        return 0; // an incomplete session takes no other until it is closed
    if (!ReadTrackInformation(dev, lastTrack))
        return -1;
    return NextWritableValid(dev.TrackInfo) ? int64_t(dev.TrackInfo.FreeBlocks) : 0;
}
} // namespace

TDiscLayout TZavBurnerPro::GetDiscLayout() {
    TDiscLayout layout;
    const uint8_t type = GetDiscType();
    if (type == dtUnknown)
        return layout;
    TSCSIDevice &dev = *Dev;
    if (!ReadDiscInformation(dev, dev.DiscInfo, 64)) {
        layout.Status = TDiscStatus::Other;
        return layout;
    }
    layout.Status = StatusOf(disc_info::StatusOf(dev.DiscInfo));
    const uint16_t lastTrack = disc_info::LastTrackOf(dev.DiscInfo);
    const bool incomplete = disc_info::LastSessionOf(dev.DiscInfo) == disc_info::IncompleteSession;
    layout.Sessions = SessionExtents(dev, lastTrack);
    const TDiscTypeTraits &traits = DiscTraits(type);
    if (!traits.Overwritable && incomplete && !layout.Sessions.empty()) {
        layout.Status = TDiscStatus::Incomplete;
        layout.Sessions.back().Incomplete = true;
    }
    TVolumeDescriptor volume;
    const bool iso = !layout.Sessions.empty() &&
                     ReadPrimaryDescriptor(dev, layout.Sessions.back().Start, &volume);
    if (iso)
        layout.VolumeLabel = volume.VolumeId;
    if (traits.ReadOnly) {
        layout.FreeSectors = 0;
    } else if (!traits.Overwritable) {
        layout.FreeSectors = SequentialFree(dev, layout.Status, lastTrack);
    } else if (ReadTrackInformation(dev, 1)) {
        // One session over the formatted disc: its volume is what it uses of it.
        const int64_t formatted = dev.TrackInfo.TrackSize;
        if (iso && !layout.Sessions.empty())
            layout.Sessions.back().Sectors = volume.VolumeSpaceSize;
        const int64_t used = layout.Sessions.empty() ? 0 : layout.Sessions.back().Sectors;
        layout.FreeSectors = std::max<int64_t>(formatted - used, 0);
    }
    return layout;
}
