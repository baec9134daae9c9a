// The checks before a burn starts, each with the one-line text of its refusal.
#include "burn_checks.h"

#include "burn_status.h"
#include "session_close.h"

#include "scsi/transport.h"
#include "wire/disc_info.h"
#include "wire/mmc_features.h"
#include "wire/mode_pages.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {
// The most sectors that the 32-bit fields of MMC (LBA, reserved size, track size) hold: a
// drive that does not tell its free space cannot take more either.
constexpr int64_t MaxImageSectors = UINT32_MAX;

std::string Named(uint8_t t) { return std::string("the ") + DiscTypeName(t) + " disc"; }

bool Refuse(TBurnContext &ctx, int32_t code, const std::string &text) {
    SetBurnError(ctx, code, text);
    return false;
}

// 1: the feature is current; 0: it is not; -1: the drive does not answer GET CONFIGURATION.
int FeatureCurrent(TSCSIDevice &dev, uint16_t feature) {
    uint8_t reply[64] = {};
    if (!GetConfiguration(dev, reply, sizeof reply, feature))
        return -1;
    const uint8_t *descriptor = reply + configuration::HeaderSize;
    return configuration::DataLength(reply) >= 8 &&
           configuration::FeatureCode(descriptor) == feature &&
           configuration::IsCurrent(descriptor);
}

// Without GET CONFIGURATION only the capability page can tell, and only for some media.
bool CapabilityPageWrites(const TSCSIDevice &dev, const TDiscTypeTraits &t) {
    return t.CapabilityWriteBit == 0 ||
           (dev.Capabilities[capabilities::WriteByte] & t.CapabilityWriteBit) != 0;
}

// The features that say a drive writes the medium [MMC-5 5.3]; the capability page has no
// bits for DVD+R or BD, so the features are the reliable source.
bool DriveWrites(TSCSIDevice &dev, const TDiscTypeTraits &t) {
    if (t.WriteFeatures[0] == 0)
        return true;
    for (uint16_t f : t.WriteFeatures) {
        if (f == 0)
            break;
        int current = FeatureCurrent(dev, f);
        if (current < 0)
            return CapabilityPageWrites(dev, t);
        if (current > 0)
            return true;
    }
    return false;
}

// Free sectors from sector 0: the formatted size of a rewritable disc, the free blocks of
// the first (invisible) track of a blank one; -1 when the drive does not tell.
int64_t FreeSectors(TSCSIDevice &dev, const TDiscTypeTraits &t) {
    if (!ReadTrackInformation(dev, 1))
        return -1;
    return t.Overwritable ? int64_t(dev.TrackInfo.TrackSize) : int64_t(dev.TrackInfo.FreeBlocks);
}

// A disc whose last session a stopped burn left open takes nothing until it is closed.
bool RefuseIncomplete(TBurnContext &ctx, const std::string &head, TSCSIDevice &dev) {
    return Refuse(ctx, beNotWritable,
                  head + ": its " + IncompleteSessionText(disc_info::SessionCountOf(dev.DiscInfo)) +
                      ".");
}

bool CheckDiscState(TBurnContext &ctx, TSCSIDevice &dev, uint8_t t) {
    const TDiscTypeTraits &traits = DiscTraits(t);
    if (traits.Overwritable || !ReadDiscInformation(dev, dev.DiscInfo, 64))
        return true;
    uint8_t status = disc_info::StatusOf(dev.DiscInfo);
    if (status == disc_info::Blank)
        return true;
    if (traits.WriteOnce && status == disc_info::Complete)
        return Refuse(ctx, beNotWritable,
                      "Cannot write " + Named(t) + ": it is closed (complete).");
    if (disc_info::LastSessionOf(dev.DiscInfo) == disc_info::IncompleteSession)
        return RefuseIncomplete(ctx, "Cannot write " + Named(t), dev);
    std::string sessions = std::to_string(GetSessionCount(dev));
    if (traits.WriteOnce)
        return Refuse(ctx, beNotBlank,
                      "Cannot write " + Named(t) + ": it already holds " + sessions +
                          " session(s), and the image must start at sector 0 of a blank disc.");
    return Refuse(ctx, beNotBlank,
                  "Cannot write " + Named(t) + ": it is not blank (" + sessions +
                      " session(s)); erase it first.");
}
// A session appended to a disc written in sessions starts at the next writable address of its
// invisible track, which the layout was made for: a disc changed since then is refused.
// The free sectors counted are that track's.
bool CheckNextWritable(TBurnContext &ctx, TSCSIDevice &dev, uint8_t t, uint32_t start,
                       int64_t *free) {
    const bool known = ReadDiscInformation(dev, dev.DiscInfo, 64);
    if (known && disc_info::LastSessionOf(dev.DiscInfo) == disc_info::IncompleteSession)
        return RefuseIncomplete(ctx, "Cannot append a session to " + Named(t), dev);
    if (!known || disc_info::StatusOf(dev.DiscInfo) != disc_info::Appendable ||
        disc_info::LastSessionOf(dev.DiscInfo) != disc_info::EmptySession)
        return Refuse(ctx, beNotWritable,
                      "Cannot append a session to " + Named(t) + ": it takes no further session.");
    if (!ReadTrackInformation(dev, GetLastTrackNumber(dev)) || dev.TrackInfo.NextWritable != start)
        return Refuse(ctx, beNotWritable,
                      "Cannot append a session to " + Named(t) +
                          ": its next writable sector is not the one the session was laid out "
                          "for (was the disc changed?).");
    *free = int64_t(dev.TrackInfo.FreeBlocks);
    return true;
}

// A session that grows a rewritable disc in place was laid out over the file system that the
// disc's sector 16 describes; any other there, and the files it keeps may be gone. The free
// sectors are the formatted ones past the session's start.
bool CheckGrowth(TBurnContext &ctx, TSCSIDevice &dev, uint8_t t, uint32_t start, int64_t *free) {
    std::vector<uint8_t> sector(SectorSize);
    if (!Read10(dev, 16, 1, sector.data()) || sector != ctx.Growth->FormerDescriptor)
        return Refuse(ctx, beNotWritable,
                      "Cannot add to the files of " + Named(t) +
                          ": its file system is not the one the session was laid out over (was "
                          "the disc changed?).");
    const int64_t formatted = FreeSectors(dev, DiscTraits(t));
    *free = formatted < 0 ? -1 : std::max<int64_t>(formatted - start, 0);
    return true;
}

bool CheckAppend(TBurnContext &ctx, TSCSIDevice &dev, uint8_t t, uint32_t start, int64_t *free) {
    const TDiscTypeTraits &traits = DiscTraits(t);
    if (!traits.Overwritable && !ctx.Growth)
        return CheckNextWritable(ctx, dev, t, start, free);
    if (traits.Overwritable && ctx.Growth)
        return CheckGrowth(ctx, dev, t, start, free);
    return Refuse(ctx, beNotWritable,
                  "Cannot append a session to " + Named(t) +
                      ": the session was laid out for another kind of disc (was the disc "
                      "changed?).");
}
} // namespace

std::string DriveInUseText(int osError) {
    return "The drive is in use: the system has its disc mounted, or another program holds it (" +
           TransportErrorText(osError) + "). Unmount the disc first.";
}

bool RefuseDriveInUse(TBurnContext &ctx, TSCSIDevice &dev) {
    int err = 0;
    if (!IsDeviceInUse(dev, &err))
        return false;
    SetBurnError(ctx, beDriveBusy, DriveInUseText(err));
    return true;
}

bool CheckBeforeBurn(TBurnContext &ctx, TSCSIDevice &dev, int64_t imageBytes, uint32_t start) {
    if (RefuseDriveInUse(ctx, dev))
        return false;
    uint8_t t = dev.DiscType;
    const TDiscTypeTraits &traits = DiscTraits(t);
    if (t == dtUnknown)
        return Refuse(ctx, beNoDisc, "No disc in the drive, or a disc the drive cannot read.");
    if (traits.ReadOnly)
        return Refuse(ctx, beNotWritable, "Cannot write " + Named(t) + ": it is a read-only disc.");
    if (!DriveWrites(dev, traits))
        return Refuse(ctx, beNotWritable,
                      std::string("This drive cannot write ") + DiscTypeName(t) + " discs.");
    int64_t free = -1;
    if (start > 0 ? !CheckAppend(ctx, dev, t, start, &free) : !CheckDiscState(ctx, dev, t))
        return false;
    if (dev.TestWrite && !traits.TestWrite)
        return Refuse(ctx, beNoTestWrite,
                      std::string("A ") + DiscTypeName(t) +
                          " disc has no test write: the drive would write for real.");
    int64_t needed = SectorsOf(imageBytes);
    if (needed > MaxImageSectors)
        return Refuse(ctx, beNoSpace,
                      "The image does not fit: it needs " + std::to_string(needed) +
                          " sectors, more than any disc can address.");
    if (start == 0)
        free = FreeSectors(dev, traits);
    if (free >= 0 && needed > free)
        return Refuse(ctx, beNoSpace,
                      "The image does not fit: it needs " + std::to_string(needed) +
                          " sectors and " + Named(t) + " has " + std::to_string(free) + " free.");
    return true;
}
