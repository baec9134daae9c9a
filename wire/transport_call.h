// One command on its way to a device and back: the record every transport backend and the
// virtual recorder fill, the data direction, the status bytes and the device handle.
#pragma once
#include <cstdint>

using TDeviceHandle = intptr_t;
constexpr TDeviceHandle InvalidDeviceHandle = -1;

// How long a backend lets one command run before the OS gives up on it.
constexpr uint32_t PassThroughTimeoutSeconds = 12000;

// SCSI status bytes [SAM].
constexpr uint8_t StatusGood = 0x00;
constexpr uint8_t StatusCheckCondition = 0x02;
constexpr uint8_t StatusBusy = 0x08;

enum class TDataDirection : uint8_t { None, In, Out };

// What the virtual recorder was doing with its own files on the host when one failed.
enum class THostTask : uint8_t { None, ReadDisc, WriteDisc, EmptyDisc, SaveState };

struct TTransportCall {
    // What to send.
    const uint8_t *Cdb = nullptr;
    uint8_t CdbLength = 0;
    TDataDirection Direction = TDataDirection::None;
    void *Data = nullptr;
    uint32_t DataLength = 0;
    uint32_t TimeoutSeconds = PassThroughTimeoutSeconds;
    // What came back. Delivered is False when the OS call itself failed (no such device,
    // access lost, the device vanished): the command then never reached the drive, and
    // OsError holds errno or GetLastError.
    bool Delivered = false;
    uint8_t ScsiStatus = 0;
    uint8_t Sense[32] = {};
    uint8_t SenseLength = 0; // valid bytes in Sense
    uint32_t Residual = 0;   // bytes not transferred, where the backend knows it
    int OsError = 0;
    // The virtual recorder only: the errno behind a CHECK CONDITION when its own files on the
    // host failed (the disc file could not be written or read), not the medium it models;
    // HostTask says which file and what was being done.
    int HostError = 0;
    THostTask HostTask = THostTask::None;
};
