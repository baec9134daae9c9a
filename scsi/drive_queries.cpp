// Drive selection and what the current drive and its disc can do.
#include "qrxSCSILib.h"

#include "transport.h"
#include "wire/bytes.h"

#include <cstdio>
#include <cstring>

namespace {
uint16_t HostWord(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StoreHostWord(uint8_t *p, uint16_t v) { std::memcpy(p, &v, sizeof v); }

// Page 2Ah words kept in host order: max read speed, buffer size, current read speed,
// max write speed, current write speed [MMC-3 6.3.11].
constexpr int CapabilityWords[] = {8, 12, 14, 18, 20};

// A mode page follows the 8-byte header, or the header and an 8-byte block descriptor.
// Bit 7 (PS) and bit 6 (SPF) of the page byte are flags, not part of the code.
int PageStart(const uint8_t *reply, uint8_t page) {
    if ((reply[8] & 0x3F) == page)
        return 8;
    if ((reply[16] & 0x3F) == page)
        return 16;
    return -1;
}

void CopyCapabilityPage(TSCSIDevice &dev) {
    int start = PageStart(dev.IOBuffer, 0x2A);
    if (start >= 0)
        std::memcpy(dev.Capabilities, dev.IOBuffer + start, 64);
}

uint16_t CapabilityWord(TSCSIDevice &dev, int offset) {
    RefreshCapabilities(dev);
    return HostWord(dev.Capabilities + offset);
}

bool ReadDiscInfo64(TSCSIDevice &dev) { return ReadDiscInformation(dev, dev.DiscInfo, 64); }

void SetBits(uint8_t &byte, uint8_t mask, uint8_t value) {
    byte = uint8_t((byte & ~mask) | (value & mask));
}

// Byte 2: BUFE b6, LS_V b5, Test Write b4, write type b3-0. Byte 3: multi-session b7-6, FP b5,
// track mode b3-0 [MMC-5 7.5.4].
void WriteType(uint8_t *p, uint8_t v) { SetBits(p[2], 0x0F, v); }
void TrackMode(uint8_t *p, uint8_t v) { SetBits(p[3], 0x0F, v); }
void MultiSession(uint8_t *p, uint8_t v) { SetBits(p[3], 0xC0, uint8_t(v << 6)); }
void FixedPacket(uint8_t *p, bool on) { SetBits(p[3], 0x20, on ? 0x20 : 0); }
void LinkSizeValid(uint8_t *p, bool on) { SetBits(p[2], 0x20, on ? 0x20 : 0); }
void PacketAndLink(uint8_t *p, uint32_t packet, uint8_t link) {
    PutBE32(p + 10, packet);
    p[5] = link;
}

void ApplyDiscType(uint8_t *p, uint8_t discType, bool testWrite, bool open, bool bufe) {
    TWriteParamsLayout layout = DiscTraits(discType).WriteParams;
    if (layout == TWriteParamsLayout::DoubleDensityCD) {
        WriteType(p, 2);
        TrackMode(p, 5);
    } else if (layout == TWriteParamsLayout::DVDMinus) {
        WriteType(p, 0);
        TrackMode(p, 5);
    }
    if (!testWrite)
        MultiSession(p, open ? 3 : 0);
    // A test write records nothing to close, so it asks for a further session there.
    if (layout == TWriteParamsLayout::DVDMinus) {
        MultiSession(p, open || testWrite ? 3 : 0);
        FixedPacket(p, discType == dtDVDR);
        PacketAndLink(p, 16, 16);
        LinkSizeValid(p, true);
    }
    if (layout == TWriteParamsLayout::DVDPlus) {
        WriteType(p, 2);
        TrackMode(p, 4);
        LinkSizeValid(p, true);
        bool plusR = discType == dtDVDPlusR;
        FixedPacket(p, plusR && open);
        PacketAndLink(p, plusR && open ? 16 : 0, plusR && !open ? 0 : 16);
    }
    if (layout == TWriteParamsLayout::DVDPlusDL) {
        WriteType(p, 2);
        TrackMode(p, 4);
        LinkSizeValid(p, true);
        FixedPacket(p, false);
        PacketAndLink(p, 0, 0);
        MultiSession(p, open ? 3 : 0);
    } else {
        SetBits(p[2], 0x40, bufe ? 0x40 : 0);
    }
}
} // namespace

bool SelectDevice(TSCSIDevice &dev, uint8_t index) {
    dev.HostAdapter = dev.Target = dev.Lun = 255;
    dev.DriveLetter = '?';
    if (index >= dev.DriveCount)
        return false;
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
    bool answered = Inquiry(dev, reply);
    RefreshCapabilities(dev);
    return answered;
}

uint8_t GetDiscType(TSCSIDevice &dev) {
    if (GetConfiguration(dev, dev.Configuration, 114, 0)) {
        uint16_t profile = GetBE16(dev.Configuration + 6);
        StoreHostWord(dev.Configuration + 6, profile);
        return DiscTypeOfProfile(profile);
    }
    if (ReadTocPmaAtip(dev, 4, 0, 30, dev.IOBuffer, true)) {
        uint8_t b = dev.IOBuffer[6];
        if (b & 0x80)
            return (b & 0x40) ? dtCDRW : dtCDR;
        return dtCDROM;
    }
    if (ReadDiscInfo64(dev))
        return (dev.DiscInfo[2] & 0x10) ? dtCDRW : dtCDR;
    return TestUnitReady(dev) ? dtCDROM : dtUnknown;
}

bool IsDiscErasable(TSCSIDevice &dev) {
    if (DiscTraits(GetDiscType(dev)).Erasable)
        return true;
    return ReadDiscInfo64(dev) && (dev.DiscInfo[2] & 0x10) != 0;
}

uint16_t GetSessionCount(TSCSIDevice &dev) {
    if (!ReadDiscInfo64(dev))
        return GetDiscType(dev) == dtDVDRAM ? 1 : 0;
    uint16_t sessions = uint16_t(dev.DiscInfo[9] << 8 | dev.DiscInfo[4]);
    if (((dev.DiscInfo[2] >> 2) & 0x03) == 0 && sessions > 0) // an empty last session
        --sessions;
    return sessions;
}

uint16_t GetLastTrackNumber(TSCSIDevice &dev) {
    return ReadDiscInfo64(dev) ? uint16_t(dev.DiscInfo[11] << 8 | dev.DiscInfo[6]) : 0;
}

bool RefreshCapabilities(TSCSIDevice &dev) {
    std::memset(dev.Capabilities, 0, sizeof dev.Capabilities);
    if (!ModeSense10(dev, dev.IOBuffer, 128, 0x2A, true))
        return false;
    CopyCapabilityPage(dev);
    if (ModeSense10(dev, dev.IOBuffer, 128, 0x2A, false))
        CopyCapabilityPage(dev);
    for (int offset : CapabilityWords)
        StoreHostWord(dev.Capabilities + offset, GetBE16(dev.Capabilities + offset));
    return true;
}

uint16_t GetCurrentReadSpeed(TSCSIDevice &dev) { return CapabilityWord(dev, 14); }
uint16_t GetMaxWriteSpeed(TSCSIDevice &dev) { return CapabilityWord(dev, 18); }
uint16_t GetCurrentWriteSpeed(TSCSIDevice &dev) { return CapabilityWord(dev, 20); }

bool CanWrite(const TSCSIDevice &dev) { return dev.Capabilities[3] != 0; }

bool DiscTakesData(TSCSIDevice &dev) {
    const TDiscTypeTraits &traits = DiscTraits(GetDiscType(dev));
    if (traits.ReadOnly)
        return false;
    if (traits.Overwritable || !ReadDiscInfo64(dev))
        return true;
    return (dev.DiscInfo[2] & 0x03) != 0x02;
}

bool OffersUnderrunProtection(const TSCSIDevice &dev) { return (dev.Capabilities[4] & 0x80) != 0; }

bool SetWriteParameters(TSCSIDevice &dev, bool testWrite, bool burnProof, uint8_t discType,
                        bool open) {
    uint8_t *p = dev.WriteParams;
    std::memset(p, 0, sizeof dev.WriteParams);
    if (!ModeSense10(dev, dev.IOBuffer, 512, 0x05, false))
        return false;
    int start = PageStart(dev.IOBuffer, 0x05);
    if (start < 0) // the drive did not give the page: there is nothing to edit
        return false;
    uint8_t *page = dev.IOBuffer + start;

    p[0] = 0x05;
    p[1] = page[1];
    p[3] = 0xC4;
    WriteType(p, 1);
    p[4] = 0x08; // data block type 8: mode 1, 2048 bytes
    p[8] = 0;    // session format: CD-DA / CD-ROM
    TrackMode(p, 4);
    ApplyDiscType(p, discType, testWrite, open, burnProof && OffersUnderrunProtection(dev));
    PutBE16(p + 14, 150);
    if (testWrite)
        p[2] |= 0x10;

    size_t length = p[1] < sizeof dev.WriteParams ? p[1] : sizeof dev.WriteParams;
    std::memcpy(page, p, length);
    return ModeSelect10(dev, dev.IOBuffer, uint16_t(start + p[1] + 2));
}
