// The one table of commands: every CDB length and data direction either side uses comes
// from here.
#include "wire/opcodes.h"

#include <iterator>

namespace {

// Keeps the commands in one constant table and answers questions from it. OpcodeInfo searches it
// by code and, when nothing matches, builds an entry whose length comes from GroupCdbLength.
// KnownOpcodes hands out pointers into the table itself, which lasts as long as the program, so
// nothing is copied or freed.
constexpr TDataDirection None = TDataDirection::None, In = TDataDirection::In,
                         Out = TDataDirection::Out;

// Rows stand in ascending order of code, which KnownOpcodes passes on to its callers; keep it when
// adding one. The search itself does not depend on the order, but takes the first match.
constexpr TOpcodeInfo Table[] = {
    {op::TestUnitReady, "TEST UNIT READY", 6, None},
    {op::RezeroUnit, "REZERO UNIT", 6, None},
    {op::RequestSense, "REQUEST SENSE", 6, In},
    {op::FormatUnit, "FORMAT UNIT", 6, Out},
    {op::Write6, "WRITE(6)", 6, Out},
    {op::Inquiry, "INQUIRY", 6, In},
    {op::ModeSelect6, "MODE SELECT(6)", 6, Out},
    {op::StartStopUnit, "START STOP UNIT", 6, None},
    {op::PreventAllowMediumRemoval, "PREVENT ALLOW MEDIUM REMOVAL", 6, None},
    {op::ReadFormatCapacities, "READ FORMAT CAPACITIES", 10, In},
    {op::ReadCapacity, "READ CAPACITY(10)", 10, In},
    {op::Read10, "READ(10)", 10, In},
    {op::Write10, "WRITE(10)", 10, Out},
    {op::WriteAndVerify10, "WRITE AND VERIFY(10)", 10, Out},
    {op::SynchronizeCache, "SYNCHRONIZE CACHE(10)", 10, None},
    {op::WriteBuffer, "WRITE BUFFER", 10, Out},
    {op::ReadTocPmaAtip, "READ TOC/PMA/ATIP", 10, In},
    {op::GetConfiguration, "GET CONFIGURATION", 10, In},
    {op::GetEventStatusNotification, "GET EVENT STATUS NOTIFICATION", 10, In},
    {op::ReadDiscInformation, "READ DISC INFORMATION", 10, In},
    {op::ReadTrackInformation, "READ TRACK INFORMATION", 10, In},
    {op::ReserveTrack, "RESERVE TRACK", 10, None},
    {op::SendOpcInformation, "SEND OPC INFORMATION", 10, Out},
    {op::ModeSelect10, "MODE SELECT(10)", 10, Out},
    {op::ModeSense10, "MODE SENSE(10)", 10, In},
    {op::CloseTrackSession, "CLOSE TRACK/SESSION", 10, None},
    {op::ReadBufferCapacity, "READ BUFFER CAPACITY", 10, In},
    {op::SendCueSheet, "SEND CUE SHEET", 10, Out},
    {op::Write16, "WRITE(16)", 16, Out},
    {op::Blank, "BLANK", 12, None},
    {op::SendKey, "SEND KEY", 12, Out},
    {op::Write12, "WRITE(12)", 12, Out},
    {op::GetPerformance, "GET PERFORMANCE", 12, In},
    {op::ReadDiscStructure, "READ DISC STRUCTURE", 12, In},
    {op::SetStreaming, "SET STREAMING", 12, Out},
    {op::SetCdSpeed, "SET CD SPEED", 12, None},
    {op::SendDvdStructure, "SEND DVD STRUCTURE", 12, Out},
};

uint8_t GroupCdbLength(uint8_t code) {
    // The top three bits of a code are its group: 0xA1 >> 5 is 5, giving 12 bytes, and 0x28 >> 5
    // is 1, which falls to the default of 10.
    switch (code >> 5) {
    case 0: return 6;
    case 4: return 16;
    case 5: return 12;
    default: return 10;
    }
}

} // namespace

TOpcodeInfo OpcodeInfo(uint8_t code) {
    for (const TOpcodeInfo &info : Table)
        if (info.Code == code)
            return info;
    // The name is null here, so a caller must test it before printing.
    return {code, nullptr, GroupCdbLength(code), None};
}

TOpcodeList KnownOpcodes() { return {std::begin(Table), std::end(Table)}; }
