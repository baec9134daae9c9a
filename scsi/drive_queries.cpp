// Drive selection and what the current drive and its disc can do.
#include "qrxSCSILib.h"

#include "transport.h"
#include "wire/bytes.h"
#include "wire/disc_info.h"
#include "wire/mmc_features.h"
#include "wire/mode_pages.h"

#include <cstdio>
#include <cstring>

namespace {
// Goes through memcpy because the offset may not be aligned for a uint16_t. The bytes must already
// be in host order, as StoreHostWord leaves them.
uint16_t HostWord(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StoreHostWord(uint8_t *p, uint16_t v) { std::memcpy(p, &v, sizeof v); }

namespace cap = capabilities;
namespace wp = write_params;

// Page 2Ah words kept in host order.
constexpr size_t CapabilityWords[] = {cap::MaxReadSpeed, cap::BufferSize, cap::CurrentReadSpeed,
                                      cap::MaxWriteSpeed, cap::CurrentWriteSpeed};

// A mode page follows the 8-byte header, or the header and an 8-byte block descriptor.
int PageStart(const uint8_t *reply, uint8_t page) {
    // The descriptor is optional in the reply, so the page code is looked for at byte 8 and then
    // at byte 16. Callers must test for -1 before using the result as an offset.
    constexpr int AfterHeader = mode_page::HeaderSize, AfterDescriptor = AfterHeader + 8;
    if (mode_page::CodeOf(reply[AfterHeader]) == page)
        return AfterHeader;
    if (mode_page::CodeOf(reply[AfterDescriptor]) == page)
        return AfterDescriptor;
    return -1;
}

void CopyCapabilityPage(TSCSIDevice &dev) {
    int start = PageStart(dev.IOBuffer, mode_page::Capabilities);
    // Without the page in the reply, dev.Capabilities stays as it was, so a second pass that lacks
    // it keeps the defaults the first pass copied.
    if (start >= 0)
        std::memcpy(dev.Capabilities, dev.IOBuffer + start, 64);
}

// Asks the drive anew on each call and overwrites IOBuffer. When the drive refuses,
// RefreshCapabilities has already zeroed the block, so the result is 0.
uint16_t CapabilityWord(TSCSIDevice &dev, size_t offset) {
    RefreshCapabilities(dev);
    return HostWord(dev.Capabilities + offset);
}

bool ReadDiscInfo64(TSCSIDevice &dev) { return ReadDiscInformation(dev, dev.DiscInfo, 64); }

// Changes only the bits under the mask: byte C4h, mask 0Fh, value 5 gives C5h. Passing FFh as the
// value sets the masked bits wherever they lie, which is how the on/off setters work.
void SetBits(uint8_t &byte, uint8_t mask, uint8_t value) {
    byte = uint8_t((byte & ~mask) | (value & mask));
}

void WriteType(uint8_t *p, uint8_t v) { SetBits(p[2], wp::WriteTypeMask, v); }
void TrackMode(uint8_t *p, uint8_t v) { SetBits(p[3], wp::TrackModeMask, v); }
void MultiSession(uint8_t *p, uint8_t v) { SetBits(p[3], wp::MultiSessionMask, uint8_t(v << 6)); }
void FixedPacket(uint8_t *p, bool on) { SetBits(p[3], wp::FixedPacketBit, on ? 0xFF : 0); }
void LinkSizeValid(uint8_t *p, bool on) { SetBits(p[2], wp::LinkSizeValidBit, on ? 0xFF : 0); }
void PacketAndLink(uint8_t *p, uint32_t packet, uint8_t link) {
    PutBE32(p + wp::PacketSizeOffset, packet);
    p[wp::LinkSizeByte] = link;
}

// Fixed packets go to the write-once disc of each layout that has them (DVD-R, DVD+R).
void ApplyDiscType(uint8_t *p, uint8_t discType, bool testWrite, bool open, bool bufe) {
    const TDiscTypeTraits &traits = DiscTraits(discType);
    TWriteParamsLayout layout = traits.WriteParams;
    if (layout == TWriteParamsLayout::DoubleDensityCD) {
        WriteType(p, wp::SessionAtOnce);
        TrackMode(p, 5);
    } else if (layout == TWriteParamsLayout::DVDMinus) {
        WriteType(p, wp::Packet);
        TrackMode(p, 5);
    }
    // In a test write the field keeps the two top bits of the C4h that SetWriteParameters stored,
    // which is the value 3, unless a layout below sets it again.
    if (!testWrite)
        MultiSession(p, open ? 3 : 0);
    // A test write records nothing to close, so it asks for a further session there.
    if (layout == TWriteParamsLayout::DVDMinus) {
        MultiSession(p, open || testWrite ? 3 : 0);
        FixedPacket(p, traits.WriteOnce);
        PacketAndLink(p, 16, 16);
        LinkSizeValid(p, true);
    }
    if (layout == TWriteParamsLayout::DVDPlus) {
        WriteType(p, wp::SessionAtOnce);
        TrackMode(p, 4);
        LinkSizeValid(p, true);
        bool plusR = traits.WriteOnce;
        FixedPacket(p, plusR && open);
        // DVD+R left open: packet 16, link 16. DVD+R being closed: packet 0, link 0. Rewritable
        // DVD+RW: packet 0, link 16 either way.
        PacketAndLink(p, plusR && open ? 16 : 0, plusR && !open ? 0 : 16);
    }
    if (layout == TWriteParamsLayout::DVDPlusDL) {
        WriteType(p, wp::SessionAtOnce);
        TrackMode(p, 4);
        LinkSizeValid(p, true);
        FixedPacket(p, false);
        PacketAndLink(p, 0, 0);
        // Set here once more because the general step above skips test writes, while this layout
        // follows "open" in those too.
        MultiSession(p, open ? 3 : 0);
    } else {
        SetBits(p[2], wp::BufeBit, bufe ? 0xFF : 0);
    }
}
} // namespace

bool SelectDevice(TSCSIDevice &dev, uint8_t index) {
    // A refused index leaves this "no address" state behind, but the handle, path and
    // SelectedIndex of the previous drive are kept.
    dev.HostAdapter = dev.Target = dev.Lun = 255;
    dev.DriveLetter = '?';
    if (index >= dev.DriveCount)
        return false;
    // Must run before DevicePath is overwritten below, since the close takes the path that belongs
    // to the old handle.
    if (dev.Handle != 0 && dev.Handle != InvalidDeviceHandle)
        TransportClose(dev.DevicePath, dev.Handle);
    dev.Handle = InvalidDeviceHandle;
    const TDriveEntry &e = dev.Drives[index];
    dev.SelectedIndex = index;
    dev.HostAdapter = e.HostAdapter;
    dev.Target = e.Target;
    dev.Lun = e.Lun;
    dev.DriveLetter = e.Letter;
    std::snprintf(dev.DevicePath, sizeof dev.DevicePath, "%s", e.Path);

    uint8_t reply[256] = {};
    // Only the fact that the drive answered matters; the reply is dropped. A false result does not
    // undo the selection, and the capabilities are refreshed anyway so that none of the previous
    // drive's remain.
    bool answered = Inquiry(dev, reply);
    RefreshCapabilities(dev);
    return answered;
}

// Tries the most exact source first: the current profile, then the ATIP of a CD, then the disc
// information, and last whether the unit is ready at all. Each later step runs only if the command
// before it failed, so a profile that maps to no useful type is still returned as it is.
uint8_t GetDiscType(TSCSIDevice &dev) {
    if (GetConfiguration(dev, dev.Configuration, 114, feature::ProfileList)) {
        uint16_t profile = configuration::CurrentProfile(dev.Configuration);
        // Bytes 6 and 7 arrive big-endian and are kept in host order from here on: on a
        // little-endian host 00 1B becomes 1B 00. The profile therefore has to be extracted before
        // this store.
        StoreHostWord(dev.Configuration + 6, profile);
        return DiscTypeOfProfile(profile);
    }
    if (ReadTocPmaAtip(dev, 4, 0, 30, dev.IOBuffer, true)) {
        uint8_t b = dev.IOBuffer[atip::DiscTypeByte];
        if (b & atip::RecordableBit)
            return (b & atip::RewritableBit) ? dtCDRW : dtCDR;
        return dtCDROM;
    }
    if (ReadDiscInfo64(dev))
        return disc_info::IsErasable(dev.DiscInfo) ? dtCDRW : dtCDR;
    return TestUnitReady(dev) ? dtCDROM : dtUnknown;
}

bool IsDiscErasable(TSCSIDevice &dev) {
    if (DiscTraits(GetDiscType(dev)).Erasable)
        return true;
    return ReadDiscInfo64(dev) && disc_info::IsErasable(dev.DiscInfo);
}

uint16_t GetSessionCount(TSCSIDevice &dev) {
    // With no disc information, a DVD-RAM counts as one session and any other disc as none.
    if (!ReadDiscInfo64(dev))
        return GetDiscType(dev) == dtDVDRAM ? 1 : 0;
    uint16_t sessions = disc_info::SessionCountOf(dev.DiscInfo);
    // An empty last session holds no data yet, so it is not counted: three sessions with the last
    // empty give 2. The test for zero keeps the unsigned count from wrapping to 65535.
    if (disc_info::LastSessionOf(dev.DiscInfo) == disc_info::EmptySession && sessions > 0)
        --sessions;
    return sessions;
}

uint16_t GetLastTrackNumber(TSCSIDevice &dev) {
    return ReadDiscInfo64(dev) ? disc_info::LastTrackOf(dev.DiscInfo) : 0;
}

bool RefreshCapabilities(TSCSIDevice &dev) {
    std::memset(dev.Capabilities, 0, sizeof dev.Capabilities);
    // The default values are read first and the current ones laid over them. If the defaults
    // cannot be read, the function fails without trying the current ones, and the block stays
    // zero.
    if (!ModeSense10(dev, dev.IOBuffer, 128, mode_page::Capabilities, true))
        return false;
    CopyCapabilityPage(dev);
    if (ModeSense10(dev, dev.IOBuffer, 128, mode_page::Capabilities, false))
        CopyCapabilityPage(dev);
    // Swapped once, after both copies, because each copy brings raw big-endian words. Running this
    // again on the same block would turn the words back on a little-endian host.
    for (size_t offset : CapabilityWords)
        StoreHostWord(dev.Capabilities + offset, GetBE16(dev.Capabilities + offset));
    return true;
}

uint16_t GetCurrentReadSpeed(TSCSIDevice &dev) {
    return CapabilityWord(dev, cap::CurrentReadSpeed);
}
uint16_t GetMaxWriteSpeed(TSCSIDevice &dev) { return CapabilityWord(dev, cap::MaxWriteSpeed); }
uint16_t GetCurrentWriteSpeed(TSCSIDevice &dev) {
    return CapabilityWord(dev, cap::CurrentWriteSpeed);
}

// Looks at the stored page without asking the drive, so it reflects the last RefreshCapabilities;
// after a failed one it answers false.
bool CanWrite(const TSCSIDevice &dev) { return dev.Capabilities[cap::WriteByte] != 0; }

bool DiscTakesData(TSCSIDevice &dev) {
    const TDiscTypeTraits &traits = DiscTraits(GetDiscType(dev));
    if (traits.ReadOnly)
        return false;
    // Overwritable media skip the disc information command. When that command fails, the disc is
    // presumed to take data, and a later write has to find out otherwise.
    if (traits.Overwritable || !ReadDiscInfo64(dev))
        return true;
    return disc_info::StatusOf(dev.DiscInfo) != disc_info::Complete;
}

bool OffersUnderrunProtection(const TSCSIDevice &dev) {
    return cap::OffersUnderrunProtection(dev.Capabilities);
}

bool SetWriteParameters(TSCSIDevice &dev, bool testWrite, bool burnProof, uint8_t discType,
                        bool open) {
    // WriteParams is rebuilt from zero on each call, so after an early failure it holds zeros and
    // not the previous settings.
    uint8_t *p = dev.WriteParams;
    std::memset(p, 0, sizeof dev.WriteParams);
    if (!ModeSense10(dev, dev.IOBuffer, 512, mode_page::WriteParameters, false))
        return false;
    int start = PageStart(dev.IOBuffer, mode_page::WriteParameters);
    if (start < 0) // the drive did not give the page: there is nothing to edit
        return false;
    uint8_t *page = dev.IOBuffer + start;

    p[0] = mode_page::WriteParameters;
    p[1] = page[1];
    // Start value: the two top bits are the multi-session field, and the rest is refined by
    // TrackMode and ApplyDiscType below.
    p[3] = 0xC4;
    WriteType(p, wp::TrackAtOnce);
    p[wp::DataBlockTypeByte] = wp::DataBlockMode1;
    p[wp::SessionFormatByte] = 0; // CD-DA / CD-ROM
    TrackMode(p, 4);
    ApplyDiscType(p, discType, testWrite, open, burnProof && OffersUnderrunProtection(dev));
    PutBE16(p + wp::AudioPauseOffset, 150);
    if (testWrite)
        p[2] |= wp::TestWriteBit;

    // The drive supplies the page length, so the copy is capped to keep it from reading beyond
    // WriteParams.
    size_t length = p[1] < sizeof dev.WriteParams ? p[1] : sizeof dev.WriteParams;
    std::memcpy(page, p, length);
    // The page length byte leaves out the two bytes before the parameters, hence the + 2. A page
    // at 16 with length 50 sends 68 bytes: header, descriptor and page.
    return ModeSelect10(dev, dev.IOBuffer, uint16_t(start + p[1] + 2));
}
