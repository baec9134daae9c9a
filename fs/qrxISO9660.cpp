// Session import: the session, its volume descriptor, and the walk from its root directory.
#include "fs/qrxISO9660.h"

#include "fs/directory_walk.h"
#include "fs/qrxTree.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t FirstDescriptorSector = 16;
constexpr uint32_t DescriptorSectors = 16;

// The first sector past the disc: the end of its last track, the invisible one included;
// 0 when the drive does not tell.
uint64_t DiscEndOf(TSCSIDevice &dev) {
    const uint16_t last = GetLastTrackNumber(dev);
    if (last == 0 || !ReadTrackInformation(dev, last))
        return 0;
    return uint64_t(dev.TrackInfo.TrackStart) + dev.TrackInfo.TrackSize;
}

// The first supplementary descriptor of the sixteen, else the first primary one.
bool FindVolume(TImportTarget &target, TSCSIDevice &dev, uint32_t trackStart,
                TVolumeDescriptor *chosen) {
    bool found = false;
    for (uint32_t i = 0; i < DescriptorSectors; ++i) {
        const uint64_t lba = uint64_t(trackStart) + FirstDescriptorSector + i;
        if (lba > UINT32_MAX || !Read10(dev, uint32_t(lba), 1, target.ReadArea))
            continue;
        TVolumeDescriptor d;
        if (!DecodeVolumeDescriptor(target.ReadArea, &d))
            continue;
        if (d.Type == SupplementaryVolumeDescriptor) {
            *chosen = d;
            return true;
        }
        if (d.Type == PrimaryVolumeDescriptor && !found) {
            *chosen = d;
            found = true;
        }
    }
    return found;
}

TImportOutcome ImportSessionTree(TImportTarget &target, TSCSIDevice &dev, uint16_t session,
                                 TDirNode *node, TPassedOver &passedOver, TDamagedFiles &damaged) {
    const uint64_t discEnd = DiscEndOf(dev);
    TFileArea area(RecordedSessions(dev, GetLastTrackNumber(dev)), session);
    // The session's first track, which the drive names: a session may hold several tracks.
    // The device record keeps its track information.
    if (!ReadSessionTrackInformation(dev, session))
        return TImportOutcome::NoSession;
    const TTrackInfo track = dev.TrackInfo;
    TVolumeDescriptor volume;
    if (!FindVolume(target, dev, track.TrackStart, &volume))
        return TImportOutcome::NoFileSystem;
    const TNameCoding coding =
        volume.Ucs2Names ? TNameCoding::Utf16BigEndian : TNameCoding::SystemCodePage;
    // A drive that tells no session's area leaves the disc's end as the one bound.
    if (area.Empty())
        area = TFileArea::Below(std::max(discEnd, uint64_t(track.TrackStart) + track.TrackSize));
    TDirectoryWalk(target, dev, coding, area, passedOver, damaged)
        .Walk(node, volume.RootExtent, volume.RootLength, 0);
    return TImportOutcome::Imported;
}

} // namespace

uint16_t ImportVolume(TImportTarget &target, TSCSIDevice &dev, uint16_t session,
                      const std::u16string &path, TImportOutcome *outcome, TPassedOver *passedOver,
                      TDamagedFiles *damaged) {
    target.State = ImportStateRunning;
    const uint16_t chosen = session != 0 ? session : GetSessionCount(dev);
    TDirNode *node = FindDirectory(target.Tree, path.c_str());
    if (node == nullptr)
        node = target.Tree.Root;
    SetWriteParameters(dev, dev.TestWrite, dev.BurnProof, GetDiscType(dev), false);
    TPassedOver passedIgnored;
    TDamagedFiles damagedIgnored;
    const TImportOutcome result =
        ImportSessionTree(target, dev, chosen, node, passedOver ? *passedOver : passedIgnored,
                          damaged ? *damaged : damagedIgnored);
    target.State = ImportStateIdle;
    if (outcome != nullptr)
        *outcome = result;
    return chosen;
}

void ImportDirectory(TImportTarget &target, TSCSIDevice &dev, TDirNode *node, uint32_t sector,
                     uint32_t length, TNameCoding coding, uint64_t discEnd,
                     TPassedOver *passedOver) {
    TPassedOver passedIgnored;
    TDamagedFiles damaged;
    const TFileArea area = TFileArea::Below(discEnd);
    TDirectoryWalk(target, dev, coding, area, passedOver != nullptr ? *passedOver : passedIgnored,
                   damaged)
        .Walk(node, sector, length, 0);
}
