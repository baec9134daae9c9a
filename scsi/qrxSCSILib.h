// Drive access: transport, drive scan, MMC command wrappers with the throughput ring, drive
// selection, medium and capability queries.
#pragma once
#include "qrxDeviceTypes.h"
#include "qrxSCSIDefs.h"
#include "wire/outcome.h"
#include "wire/sense.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Transport.
uint8_t ExecuteCommand(TSCSIDevice &dev, TSCSIRequest &req);
uint8_t ExecutePassThrough(TSCSIDevice &dev, TSCSIRequest &req);
void CloseDevice(TSCSIDevice &dev);
// Key, ASC and ASCQ of the sense the last command left in the device record.
TSenseCode LastSense(const TSCSIDevice &dev);
// The class of the last command's outcome: whether it reached the drive, completed, found the
// drive busy, and what its sense says.
TOutcome LastOutcome(const TSCSIDevice &dev);
// Whether the current drive is in use by the system (a mounted disc) or another program, so
// that it cannot be opened for exclusive use; closes the record's handle first.
bool IsDeviceInUse(TSCSIDevice &dev, int *osError);

// Drive discovery.
bool ScanDevices(TSCSIDevice &dev);
uint8_t GetDeviceCount(const TSCSIDevice &dev);
// The entry's display name, or nullptr when the index is not below DriveCount.
const char *GetDeviceName(const TSCSIDevice &dev, uint8_t index);
// The letter of the drive at this address, or 0 when none matches.
char FindDriveLetter(TSCSIDevice &dev, uint8_t hostAdapter, uint8_t target, uint8_t lun);
// The virtual recorder (virtual:MEDIUM:FILE) that the next scan lists; empty: none. By default the
// environment decides (PLIVANTO_VIRTUAL_DRIVE); front ends may set it before scanning.
void SetScanVirtualDrive(const char *spec);
// Several virtual recorders, listed in this order.
void SetScanVirtualDrives(const std::vector<std::string> &specs);
void ResetScanVirtualDrive();

// MMC commands.
bool TestUnitReady(TSCSIDevice &dev);
bool RezeroUnit(TSCSIDevice &dev);
bool FormatUnit(TSCSIDevice &dev, uint8_t byte1, void *buffer, uint16_t length);
bool Inquiry(TSCSIDevice &dev, void *buffer);
bool LoadMedium(TSCSIDevice &dev, bool immediate);
bool EjectMedium(TSCSIDevice &dev, bool immediate);
bool AllowMediumRemoval(TSCSIDevice &dev);
bool Read10(TSCSIDevice &dev, uint32_t lba, uint16_t blocks, void *buffer);
bool Write10(TSCSIDevice &dev, uint32_t lba, uint16_t blocks, const void *buffer,
             uint32_t byteCount);
bool SynchronizeCache(TSCSIDevice &dev, bool immediate);
bool ReadTocPmaAtip(TSCSIDevice &dev, uint8_t format, uint8_t number, uint8_t length, void *buffer,
                    bool msf);
bool GetConfiguration(TSCSIDevice &dev, void *buffer, uint16_t length, uint16_t feature);
bool ReadDiscInformation(TSCSIDevice &dev, void *buffer, uint16_t length);
bool ReadTrackInformation(TSCSIDevice &dev, uint16_t track);
// READ TRACK INFORMATION of the first track of the session (address type 10b).
bool ReadSessionTrackInformation(TSCSIDevice &dev, uint16_t session);
bool ReserveTrack(TSCSIDevice &dev, uint32_t size);
bool ModeSelect10(TSCSIDevice &dev, void *buffer, uint16_t length);
bool ModeSense10(TSCSIDevice &dev, void *buffer, uint16_t length, uint8_t page, bool defaults);
bool CloseTrackSession(TSCSIDevice &dev, bool immediate, uint8_t function, uint8_t byte3,
                       uint8_t byte4, uint8_t byte5);
bool CloseTrackOrSession(TSCSIDevice &dev, bool track, bool immediate, uint16_t number);
bool ReadBufferCapacity(TSCSIDevice &dev);
bool Blank(TSCSIDevice &dev, bool minimal);
bool SetStreaming(TSCSIDevice &dev, void *buffer, uint16_t length);
bool SetStreamingSpeed(TSCSIDevice &dev, uint32_t endLba, uint32_t readSize, uint32_t readTime,
                       uint32_t writeSize, uint32_t writeTime);
bool SetCDSpeed(TSCSIDevice &dev, uint16_t readSpeed, uint16_t writeSpeed);
bool SetSpeed(TSCSIDevice &dev, uint8_t readSpeed, uint16_t writeSpeed);
bool SendDVDStructure(TSCSIDevice &dev, uint8_t format, void *buffer, uint16_t length);
bool SendTimestamp(TSCSIDevice &dev, std::time_t utc);

// Throughput ring.
void ResetThroughput(TSCSIDevice &dev);
void AddThroughputSample(TSCSIDevice &dev, int64_t bytes, int64_t ticks);
uint32_t GetThroughput(const TSCSIDevice &dev);

// Drive selection, medium and capabilities.
bool SelectDevice(TSCSIDevice &dev, uint8_t index);
uint8_t GetDiscType(TSCSIDevice &dev);
bool IsDiscErasable(TSCSIDevice &dev);
// The counts take both bytes of the disc information: the sessions recorded (not counting an
// empty last one), and the last track of the last session.
uint16_t GetSessionCount(TSCSIDevice &dev);
uint16_t GetLastTrackNumber(TSCSIDevice &dev);
bool RefreshCapabilities(TSCSIDevice &dev);
uint16_t GetCurrentReadSpeed(TSCSIDevice &dev);
uint16_t GetMaxWriteSpeed(TSCSIDevice &dev);
uint16_t GetCurrentWriteSpeed(TSCSIDevice &dev);
bool CanWrite(const TSCSIDevice &dev);
// Whether the disc in the drive can take data: not a pressed disc, nor a closed (complete)
// one that cannot be rewritten in place. True when the drive does not tell.
bool DiscTakesData(TSCSIDevice &dev);
// Whether the drive offers buffer-underrun protection (page 2Ah byte 4 bit 7).
bool OffersUnderrunProtection(const TSCSIDevice &dev);
bool SetWriteParameters(TSCSIDevice &dev, bool testWrite, bool burnProof, uint8_t discType,
                        bool open);
