// The digests of the last job, and the read of a disc for its digest when the image is gone.
#include "qrxZavBPro.h"

#include "engine/qrxVerify.h"
#include "fs/iso9660_records.h"

#include <vector>

namespace {
constexpr uint32_t PrimaryDescriptorSector = 16;

// The volume space of the primary descriptor at sector 16, in bytes; 0 without one.
int64_t VolumeSpaceBytes(TSCSIDevice &dev) {
    std::vector<uint8_t> sector(SectorSize);
    TVolumeDescriptor volume;
    if (!Read10(dev, PrimaryDescriptorSector, 1, sector.data()) ||
        !DecodeVolumeDescriptor(sector.data(), &volume) || volume.Type != PrimaryVolumeDescriptor)
        return 0;
    return int64_t(volume.VolumeSpaceSize) * SectorSize;
}

// From sector 0 to the end of the last session's first track, in bytes; 0 when the drive
// does not tell.
int64_t LastSessionEndBytes(TSCSIDevice &dev) {
    const uint16_t session = GetSessionCount(dev);
    if (session == 0 || !ReadSessionTrackInformation(dev, session))
        return 0;
    return (int64_t(dev.TrackInfo.TrackStart) + dev.TrackInfo.TrackSize) * SectorSize;
}
} // namespace

std::string TZavBurnerPro::GetImageSha256() const {
    return DigestOf(*Ctx, &TBurnContext::ImageSha256);
}

std::string TZavBurnerPro::GetDiscSha256() const {
    return DigestOf(*Ctx, &TBurnContext::DiscSha256);
}

int64_t TZavBurnerPro::GetDiscDataBytes() {
    if (Ctx->JobActive)
        return 0;
    if (int64_t bytes = VolumeSpaceBytes(*Dev); bytes > 0)
        return bytes;
    return LastSessionEndBytes(*Dev);
}

bool TZavBurnerPro::VerifyDiscDigest(int64_t bytes) {
    if (RefuseWhileJobRuns())
        return false;
    Dev->HostError = 0;
    return StartDigestVerify(*Ctx, *Dev, bytes, OnVerifyDone);
}
