// A virtual recorder attached to a disc whose state file is given as text, and the commands
// that read, write and close that disc, sent as raw CDBs through the recorder's dispatch.
#pragma once
#include "vdrive/vdrive.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct TStateReply {
    bool Good = false;
    std::vector<uint8_t> Data;
};

class TStateDrive {
  public:
    // Files live under DIR, which is created and, at destruction, removed; eject first.
    explicit TStateDrive(std::filesystem::path dir);
    ~TStateDrive();
    TStateDrive(const TStateDrive &) = delete;
    TStateDrive &operator=(const TStateDrive &) = delete;

    // Writes the state file (nothing when empty: a blank disc) and attaches a new recorder.
    bool Insert(vdrive::TMedium medium, const std::string &stateText, std::string *error);
    // Drops the recorder and its files.
    void Eject();
    // The state file the recorder last saved; empty when there is none.
    std::string SavedState() const;

    TStateReply In(std::vector<uint8_t> cdb, uint32_t length);
    TStateReply Out(std::vector<uint8_t> cdb, std::vector<uint8_t> data);
    TStateReply None(std::vector<uint8_t> cdb);

    TStateReply DiscInfo();
    TStateReply TrackInfo(uint32_t number);
    // READ TRACK INFORMATION of a track; *nwa takes its next writable address when valid.
    TStateReply NextWritable(uint32_t track, uint32_t *nwa);
    TStateReply Write(uint32_t lba, uint32_t blocks);
    TStateReply SyncCache();
    TStateReply Close(uint8_t function, uint16_t track);

  private:
    TStateReply Send(std::vector<uint8_t> cdb, TDataDirection dir, std::vector<uint8_t> data);
    std::filesystem::path Dir;
    std::filesystem::path File;
    std::string Spec;
    std::shared_ptr<vdrive::TRecorder> Recorder;
};
