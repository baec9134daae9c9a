#include "burn_checks.h"

#include "wire/bytes.h"
#include "scsi/transport.h"

#include <string>

namespace {
enum TDiscStatus : uint8_t { dsBlank = 0, dsAppendable = 1, dsComplete = 2, dsOther = 3 };

std::string Named(uint8_t t) { return std::string("the ") + DiscTypeName(t) + " disc"; }

bool Refuse(TBurnContext &ctx, int32_t code, const std::string &text) {
    SetBurnError(ctx, code, text);
    return false;
}

// The GET CONFIGURATION features that say a drive writes a medium [MMC-5 5.3]; the
// capability page has no bits for DVD+R or BD, so the features are the reliable source.
struct TWriteFeatures {
    uint8_t DiscType;
    uint16_t Features[3];
};
constexpr TWriteFeatures WriteFeatures[] = {
    {dtCDR, {0x002D, 0x002E, 0}},         {dtCDRW, {0x002D, 0x002E, 0}},
    {dtDVDR, {0x002F, 0x0021, 0}},        {dtDVDRWSequential, {0x002F, 0x0021, 0}},
    {dtDVDRWOverwrite, {0x0026, 0x0020, 0x002F}}, {dtDVDRAM, {0x0020, 0, 0}},
    {dtDVDPlusRW, {0x002A, 0, 0}},        {dtDVDPlusR, {0x002B, 0, 0}},
    {dtDVDPlusRDL, {0x003B, 0, 0}},       {dtBDRSequential, {0x0041, 0, 0}},
    {dtBDRRandom, {0x0041, 0, 0}},        {dtBDRE, {0x0041, 0x0020, 0}},
    {dtHDDVDR, {0x0051, 0, 0}},           {dtHDDVDRAM, {0x0051, 0x0020, 0}},
};

// 1: the feature is current; 0: it is not; -1: the drive does not answer GET CONFIGURATION.
int FeatureCurrent(TSCSIDevice &dev, uint16_t feature) {
    uint8_t reply[64] = {};
    if (!GetConfiguration(dev, reply, sizeof reply, feature))
        return -1;
    return GetBE32(reply) >= 8 && GetBE16(reply + 8) == feature && (reply[10] & 0x01);
}

// Without GET CONFIGURATION only the capability page can tell, and only for some media.
bool CapabilityPageWrites(const TSCSIDevice &dev, uint8_t t) {
    uint8_t bits = dev.Capabilities[3];
    switch (t) {
    case dtCDR: return bits & 0x01;
    case dtCDRW: return bits & 0x02;
    case dtDVDR: case dtDVDRWSequential: case dtDVDRWOverwrite: return bits & 0x10;
    case dtDVDRAM: return bits & 0x20;
    default: return true;
    }
}

bool DriveWrites(TSCSIDevice &dev, uint8_t t) {
    for (const TWriteFeatures &w : WriteFeatures) {
        if (w.DiscType != t)
            continue;
        for (uint16_t f : w.Features) {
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
    return true;
}

// Free sectors from sector 0: the formatted size of a rewritable disc, the free blocks of
// the first (invisible) track of a blank one; -1 when the drive does not tell.
int64_t FreeSectors(TSCSIDevice &dev, uint8_t t) {
    if (!ReadTrackInformation(dev, 1))
        return -1;
    return IsOverwritable(t) ? int64_t(dev.TrackInfo.TrackSize)
                             : int64_t(dev.TrackInfo.FreeBlocks);
}

bool CheckDiscState(TBurnContext &ctx, TSCSIDevice &dev, uint8_t t) {
    if (IsOverwritable(t) || !ReadDiscInformation(dev, dev.DiscInfo, 64))
        return true;
    uint8_t status = dev.DiscInfo[2] & 0x03;
    if (status == dsBlank)
        return true;
    if (IsWriteOnce(t) && status == dsComplete)
        return Refuse(ctx, beNotWritable, "Cannot write " + Named(t) + ": it is closed (complete).");
    std::string sessions = std::to_string(GetSessionCount(dev));
    if (IsWriteOnce(t))
        return Refuse(ctx, beNotBlank,
                      "Cannot write " + Named(t) + ": it already holds " + sessions +
                          " session(s), and the image must start at sector 0 of a blank disc.");
    return Refuse(ctx, beNotBlank,
                  "Cannot write " + Named(t) + ": it is not blank (" + sessions +
                      " session(s)); erase it first.");
}
} // namespace

bool IsWriteOnce(uint8_t t) {
    switch (t) {
    case dtCDR: case dtDVDR: case dtDVDPlusR: case dtDVDPlusRDL: case dtBDRSequential:
    case dtBDRRandom: case dtHDDVDR: case dtDDCDR:
        return true;
    default:
        return false;
    }
}

bool IsOverwritable(uint8_t t) {
    return t == dtDVDRAM || t == dtDVDRWOverwrite || t == dtDVDPlusRW || t == dtBDRE ||
           t == dtHDDVDRAM;
}

bool IsReadOnly(uint8_t t) {
    return t == dtCDROM || t == dtDVDROM || t == dtBDROM || t == dtHDDVDROM || t == dtDDCDROM;
}

bool HasTestWrite(uint8_t t) {
    return t == dtCDR || t == dtCDRW || t == dtDVDR || t == dtDVDRWSequential || t == dtDDCDR ||
           t == dtDDCDRW;
}

bool CheckBeforeBurn(TBurnContext &ctx, TSCSIDevice &dev, int64_t imageBytes) {
    if (int err = 0; IsDeviceInUse(dev, &err))
        return Refuse(ctx, beDriveBusy,
                      "The drive is in use: the system has its disc mounted, or another program "
                      "holds it (" + TransportErrorText(err) + "). Unmount the disc first.");
    uint8_t t = dev.DiscType;
    if (t == dtUnknown)
        return Refuse(ctx, beNoDisc, "No disc in the drive, or a disc the drive cannot read.");
    if (IsReadOnly(t))
        return Refuse(ctx, beNotWritable,
                      "Cannot write " + Named(t) + ": it is a read-only disc.");
    if (!DriveWrites(dev, t))
        return Refuse(ctx, beNotWritable,
                      std::string("This drive cannot write ") + DiscTypeName(t) + " discs.");
    if (!CheckDiscState(ctx, dev, t))
        return false;
    if (dev.TestWrite && !HasTestWrite(t))
        return Refuse(ctx, beNoTestWrite,
                      std::string("A ") + DiscTypeName(t) +
                          " disc has no test write: the drive would write for real.");
    int64_t needed = SectorsOf(imageBytes), free = FreeSectors(dev, t);
    if (free >= 0 && needed > free)
        return Refuse(ctx, beNoSpace,
                      "The image does not fit: it needs " + std::to_string(needed) +
                          " sectors and " + Named(t) + " has " + std::to_string(free) +
                          " free.");
    return true;
}
