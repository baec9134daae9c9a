// Session import: the session, its volume descriptor, and the walk from its root directory.
#include "fs/qrxISO9660.h"

#include "fs/directory_walk.h"
#include "fs/locale_text.h"
#include "fs/qrxTree.h"
#include "fs/walk_sinks.h"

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

// The descriptors among the sixteen: the first supplementary one (else the first primary one)
// is the hierarchy the tree shows.
struct TSessionVolumes {
    bool HasChosen = false;
    TVolumeDescriptor Chosen;
    bool HasPrimary = false;
    TVolumeDescriptor Primary;
    bool HasJoliet = false;
    TVolumeDescriptor Joliet;
};

bool FindVolumes(TImportTarget &target, TSCSIDevice &dev, uint32_t trackStart,
                 TSessionVolumes *found) {
    bool supplementary = false;
    for (uint32_t i = 0; i < DescriptorSectors; ++i) {
        const uint64_t lba = uint64_t(trackStart) + FirstDescriptorSector + i;
        if (lba > UINT32_MAX || !Read10(dev, uint32_t(lba), 1, target.ReadArea))
            continue;
        TVolumeDescriptor d;
        if (!DecodeVolumeDescriptor(target.ReadArea, &d))
            continue;
        if (d.Type == SupplementaryVolumeDescriptor && !supplementary) {
            found->Chosen = d;
            found->HasChosen = supplementary = true;
        }
        if (d.Type == SupplementaryVolumeDescriptor && d.Ucs2Names && !found->HasJoliet) {
            found->Joliet = d;
            found->HasJoliet = true;
        }
        if (d.Type == PrimaryVolumeDescriptor && !found->HasPrimary) {
            found->Primary = d;
            found->HasPrimary = true;
            if (!supplementary) {
                found->Chosen = d;
                found->HasChosen = true;
            }
        }
    }
    return found->HasChosen;
}

TNameCoding CodingOf(const TVolumeDescriptor &volume) {
    return volume.Ucs2Names ? TNameCoding::Utf16BigEndian : TNameCoding::SystemCodePage;
}

// Whether the primary identifier's character is the ISO 9660 form of the Joliet one.
bool SameInPrimary(char16_t joliet, char16_t primary) {
    const bool letterOrDigit = (joliet >= u'a' && joliet <= u'z') ||
                               (joliet >= u'A' && joliet <= u'Z') ||
                               (joliet >= u'0' && joliet <= u'9');
    if (!letterOrDigit)
        return primary == u'_' || primary == joliet;
    return primary == (joliet >= u'a' && joliet <= u'z' ? char16_t(joliet - 32) : joliet);
}

// Joliet's identifier keeps the case that the primary one cannot, and the primary one the
// characters past Joliet's sixteen: where they agree, the name is both.
std::u16string VolumeIdOf(const TSessionVolumes &volumes) {
    const std::u16string primary = FromSystemCodePage(volumes.Primary.VolumeId);
    if (!volumes.HasJoliet)
        return primary;
    const std::string &bytes = volumes.Joliet.VolumeId;
    std::u16string id;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        id += char16_t(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1]));
    if (id.empty())
        return primary;
    if (primary.size() > id.size() &&
        std::equal(id.begin(), id.end(), primary.begin(), SameInPrimary))
        id += primary.substr(id.size());
    return id;
}

// Where the session's entries may point. A drive that tells no session's area leaves the
// disc's end, or the session's track's when that lies further, as the one bound. Reads the
// track information of every track, so it comes before the session's own.
TFileArea SessionFileArea(TSCSIDevice &dev, uint16_t session) {
    TFileArea area(RecordedSessions(dev, GetLastTrackNumber(dev)), session);
    if (!area.Empty())
        return area;
    uint64_t end = DiscEndOf(dev);
    if (ReadSessionTrackInformation(dev, session))
        end = std::max(end, uint64_t(dev.TrackInfo.TrackStart) + dev.TrackInfo.TrackSize);
    return TFileArea::Below(end);
}

// The session's volume descriptors, found from its first track, which the drive names (a
// session may hold several tracks). The device record keeps that track's information.
TImportOutcome LocateSession(TImportTarget &target, TSCSIDevice &dev, uint16_t session,
                             TSessionVolumes *volumes) {
    if (!ReadSessionTrackInformation(dev, session))
        return TImportOutcome::NoSession;
    if (!FindVolumes(target, dev, dev.TrackInfo.TrackStart, volumes))
        return TImportOutcome::NoFileSystem;
    return TImportOutcome::Imported;
}

TImportOutcome ImportSessionTree(TImportTarget &target, TSCSIDevice &dev, uint16_t session,
                                 TDirNode *node, TPassedOver &passedOver, TDamagedFiles &damaged) {
    const TFileArea area = SessionFileArea(dev, session);
    TSessionVolumes volumes;
    if (const TImportOutcome located = LocateSession(target, dev, session, &volumes);
        located != TImportOutcome::Imported)
        return located;
    const TVolumeDescriptor &volume = volumes.Chosen;
    TTreeSink sink(target.Tree, node);
    TDirectoryWalk(target, sink, dev, CodingOf(volume), area, passedOver, damaged)
        .Walk(0, volume.RootExtent, volume.RootLength, 0);
    return TImportOutcome::Imported;
}

// The primary hierarchy holds the Rock Ridge entries; without them the walk reads the
// hierarchy that the tree shows.
TImportOutcome ReadSessionNodes(TImportTarget &target, TSCSIDevice &dev, uint16_t session,
                                TSessionNodes *out, TPassedOver &passedOver) {
    const TFileArea area = SessionFileArea(dev, session);
    TSessionVolumes volumes;
    if (const TImportOutcome located = LocateSession(target, dev, session, &volumes);
        located != TImportOutcome::Imported)
        return located;
    TDamagedFiles damaged; // the tree's import names them
    out->Root = std::make_unique<TFsNode>();
    out->Root->Kind = TFsKind::Directory;
    out->Root->Mode = 0755;
    out->VolumeId = VolumeIdOf(volumes);
    TNodeSink sink(*out->Root);
    if (volumes.HasPrimary) {
        const TVolumeDescriptor &primary = volumes.Primary;
        TDirectoryWalk walk(target, sink, dev, TNameCoding::SystemCodePage, area, passedOver,
                            damaged);
        out->RockRidge = walk.DetectRockRidge(primary.RootExtent);
        if (out->RockRidge) {
            walk.Walk(0, primary.RootExtent, primary.RootLength, 0);
            walk.SettleRelocated();
            return TImportOutcome::Imported;
        }
    }
    const TVolumeDescriptor &volume = volumes.Chosen;
    TDirectoryWalk(target, sink, dev, CodingOf(volume), area, passedOver, damaged)
        .Walk(0, volume.RootExtent, volume.RootLength, 0);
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

TImportOutcome ImportSessionNodes(TImportTarget &target, TSCSIDevice &dev, uint16_t session,
                                  TSessionNodes *out, TPassedOver *passedOver) {
    target.State = ImportStateRunning;
    TPassedOver ignored;
    const uint16_t chosen = session != 0 ? session : GetSessionCount(dev);
    const TImportOutcome outcome =
        ReadSessionNodes(target, dev, chosen, out, passedOver != nullptr ? *passedOver : ignored);
    target.State = ImportStateIdle;
    return outcome;
}

void ImportDirectory(TImportTarget &target, TSCSIDevice &dev, TDirNode *node, uint32_t sector,
                     uint32_t length, TNameCoding coding, uint64_t discEnd,
                     TPassedOver *passedOver) {
    TPassedOver ignored;
    TDamagedFiles damaged;
    const TFileArea area = TFileArea::Below(discEnd);
    TTreeSink sink(target.Tree, node);
    TDirectoryWalk(target, sink, dev, coding, area, passedOver != nullptr ? *passedOver : ignored,
                   damaged)
        .Walk(0, sector, length, 0);
}
