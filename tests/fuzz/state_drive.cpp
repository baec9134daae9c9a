// The recorder of the state file fuzz target and its seed program.
#include "state_drive.h"

#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Runs one virtual recorder at a time on an image in Dir, with its state file beside it. Insert
// ejects the previous disc, writes the state text and attaches; the command methods build CDBs
// that all pass through Send, which needs a successful Insert first. SavedState has to be read
// before Eject, which deletes the state file.
TStateDrive::TStateDrive(fs::path dir) : Dir(std::move(dir)), File(Dir / "disc.img") {
    fs::create_directories(Dir);
}

// The recorder registry may be gone already at exit: only the files are removed.
TStateDrive::~TStateDrive() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
}

bool TStateDrive::Insert(vdrive::TMedium medium, const std::string &stateText, std::string *error) {
    // Removes the previous state file too; otherwise an empty stateText would pick up the old
    // disc.
    Eject();
    if (!stateText.empty())
        std::ofstream(File.string() + ".state", std::ios::binary) << stateText;
    Spec = std::string("virtual:") + vdrive::MediumName(medium) + ":" + File.string();
    vdrive::TOptions quick;
    quick.Throttle = false;
    quick.NotReadyMs = 0;
    quick.TrayOpenMs = 0;
    // Spec stays set even when attaching fails, so the next Eject still forgets it and removes the
    // files.
    Recorder = vdrive::Attach(Spec, error, quick);
    return Recorder != nullptr;
}

void TStateDrive::Eject() {
    if (Spec.empty())
        return;
    Recorder.reset();
    vdrive::Forget(Spec);
    Spec.clear();
    std::error_code ignored;
    fs::remove(File, ignored);
    fs::remove(File.string() + ".state", ignored);
}

std::string TStateDrive::SavedState() const {
    std::ifstream in(File.string() + ".state", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The vectors are taken by value because the call only points into them, and they must outlive
// Execute.
TStateReply TStateDrive::Send(std::vector<uint8_t> cdb, TDataDirection dir,
                              std::vector<uint8_t> data) {
    TTransportCall call;
    call.Cdb = cdb.data();
    call.CdbLength = uint8_t(cdb.size());
    call.Direction = dir;
    call.Data = data.empty() ? nullptr : data.data();
    call.DataLength = uint32_t(data.size());
    Recorder->Execute(call);
    TStateReply r;
    r.Good = call.Delivered && call.ScsiStatus == StatusGood;
    // Keeps only what was transferred: 48 bytes asked for with residual 12 leave 36. This happens
    // for failed commands too, so callers check Good first.
    if (dir == TDataDirection::In && call.Residual <= data.size())
        data.resize(data.size() - call.Residual);
    if (dir == TDataDirection::In)
        r.Data = std::move(data);
    return r;
}

TStateReply TStateDrive::In(std::vector<uint8_t> cdb, uint32_t length) {
    return Send(std::move(cdb), TDataDirection::In, std::vector<uint8_t>(length, 0xEE));
}

TStateReply TStateDrive::Out(std::vector<uint8_t> cdb, std::vector<uint8_t> data) {
    return Send(std::move(cdb), TDataDirection::Out, std::move(data));
}

TStateReply TStateDrive::None(std::vector<uint8_t> cdb) {
    return Send(std::move(cdb), TDataDirection::None, {});
}

TStateReply TStateDrive::DiscInfo() {
    return In({op::ReadDiscInformation, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34);
}

TStateReply TStateDrive::TrackInfo(uint32_t number) {
    // Address type 1 in byte 1 makes bytes 2-5 a track number.
    std::vector<uint8_t> cdb{op::ReadTrackInformation, 1, 0, 0, 0, 0, 0, 0, 48, 0};
    PutBE32(&cdb[2], number);
    return In(cdb, 48);
}

TStateReply TStateDrive::NextWritable(uint32_t track, uint32_t *nwa) {
    TStateReply r = TrackInfo(track);
    // Bit 0 of byte 7 marks the address in bytes 12-15 as valid. Otherwise *nwa keeps its old
    // value, so the caller must initialise it.
    if (r.Good && r.Data.size() >= 16 && (r.Data[7] & 1))
        *nwa = GetBE32(&r.Data[12]);
    return r;
}

TStateReply TStateDrive::Write(uint32_t lba, uint32_t blocks) {
    std::vector<uint8_t> cdb(10, 0);
    cdb[0] = op::Write10;
    PutBE32(&cdb[2], lba);
    // The CDB has 16 bits for the count, so blocks may be at most 65535.
    PutBE16(&cdb[7], uint16_t(blocks));
    return Out(cdb, std::vector<uint8_t>(size_t(blocks) * 2048, 0xA5));
}

TStateReply TStateDrive::SyncCache() {
    return None({op::SynchronizeCache, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// Function 1 closes the given track, 2 the session. Track 0x0102 is sent as bytes 1 and 2.
TStateReply TStateDrive::Close(uint8_t function, uint16_t track) {
    return None(
        {op::CloseTrackSession, 0, function, 0, uint8_t(track >> 8), uint8_t(track), 0, 0, 0, 0});
}
