// The sectors each session of a disc recorded, as the drive's track information tells them:
// what `info` lists, and where a session import takes its files' data to lie.
#pragma once
#include "scsi/qrxSCSILib.h"

#include <cstdint>
#include <utility>
#include <vector>

struct TSessionArea {
    uint16_t Number = 0;
    uint32_t Start = 0; // the first sector of its first track
    uint64_t End = 0;   // past the last sector its last track recorded
};

// The sessions whose tracks hold data, in order: from the first track's start to where the
// last one's data ends (its next writable sector while it is open, else its end).
std::vector<TSessionArea> RecordedSessions(TSCSIDevice &dev, uint16_t lastTrack);

// Where the entries of one session may point: inside what it recorded, or inside what one
// session before it did (an appended session keeps the earlier files where they lie). An
// extent is written within one session, so one that runs on into the next, into the gap
// between sessions, a later session or what no session recorded is not the file's.
class TFileArea {
  public:
    TFileArea(const std::vector<TSessionArea> &sessions, uint16_t session);
    // Every sector below `end`: for a drive that does not tell where sessions lie.
    static TFileArea Below(uint64_t end);

    bool Empty() const { return Runs.empty(); }
    // The end of the session's area that holds `first` (`first` itself when none does).
    uint64_t RunEnd(uint64_t first) const;
    bool Holds(uint64_t first, uint64_t count) const {
        return count == 0 || RunEnd(first) >= first + count;
    }

  private:
    TFileArea() = default;
    std::vector<std::pair<uint64_t, uint64_t>> Runs; // [first, end) of each session
};
