// Faults the burn tests inject into the virtual recorder, by what they stand for.
#pragma once
#include "vdrive/vdrive.h"
#include "wire/opcodes.h"
#include "wire/sense.h"

// A fault count that outlasts any burn: the test clears the fault itself.
constexpr int Forever = 1000000;

// A READ (10) or WRITE (10) at one LBA answered with this sense (or status), count times.
inline vdrive::TFault TransferFault(uint8_t opcode, int64_t lba, TSenseCode sense, int count,
                                    uint8_t status) {
    vdrive::TFault f;
    f.Opcode = opcode;
    f.Lba = lba;
    f.Count = count;
    f.Status = status;
    f.Sense = sense;
    return f;
}

inline vdrive::TFault WriteFault(int64_t lba, TSenseCode sense, int count = 1,
                                 uint8_t status = StatusCheckCondition) {
    return TransferFault(op::Write10, lba, sense, count, status);
}

inline vdrive::TFault ReadFault(int64_t lba, TSenseCode sense, int count,
                                uint8_t status = StatusCheckCondition) {
    return TransferFault(op::Read10, lba, sense, count, status);
}

// A drive that stays busy at one block until the test clears its faults.
inline vdrive::TFault BusyWrites(int64_t lba) { return WriteFault(lba, {}, Forever, StatusBusy); }

// A command answered "not ready, long write in progress" until the test clears its faults.
inline vdrive::TFault NotReadyUntilCleared(uint8_t opcode) {
    vdrive::TFault f;
    f.Opcode = opcode;
    f.Count = Forever;
    f.Sense = sense::LongWriteInProgress;
    return f;
}

// A command the drive refuses with this sense every time it is sent.
inline vdrive::TFault RefusedCommand(uint8_t opcode, TSenseCode sense) {
    vdrive::TFault f;
    f.Opcode = opcode;
    f.Count = Forever;
    f.Sense = sense;
    return f;
}

// A command that never reaches the drive, as if the device had vanished.
inline vdrive::TFault UnreachableCommand(uint8_t opcode) {
    vdrive::TFault f;
    f.Opcode = opcode;
    f.Count = Forever;
    f.Unreachable = true;
    return f;
}
