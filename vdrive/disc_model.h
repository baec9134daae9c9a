// The disc itself: sessions and tracks of sequential media, the formatted area of
// overwritable media, and the rules for writing, reading, closing, blanking and formatting.
#pragma once
#include "vdrive/media.h"
#include "wire/sense.h"

#include <cstdint>
#include <vector>

namespace vdrive {

struct TTrack {
    uint32_t Start = 0;
    uint32_t Written = 0; // blocks recorded from Start
    uint32_t Size = 0;    // reserved size, or the recorded size once closed
    bool Reserved = false;
    bool Closed = false;
    uint64_t End() const { return uint64_t(Start) + (Closed || Reserved ? Size : Written); }
    uint64_t Nwa() const { return uint64_t(Start) + Written; }
    bool operator==(const TTrack &) const = default;
};

struct TSession {
    std::vector<TTrack> Tracks;
    bool Closed = false;
    bool operator==(const TSession &) const = default;
};

// Sectors that a read answers with an unrecovered read error (a damaged disc).
struct TSectorRun {
    uint32_t Start = 0;
    uint32_t Count = 0;
    bool operator==(const TSectorRun &) const = default;
};

struct TDisc {
    TMedium Kind = TMedium::DVDPlusRW;
    uint32_t Capacity = 0;
    bool Formatted = true;          // BD-R: formatted with spare areas
    bool Finalized = false;         // no further session can be added
    bool Written = false;           // overwritable media: something was recorded
    std::vector<TSession> Sessions; // sequential media; an open session is always last
    std::vector<TSectorRun> Unreadable;
    bool operator==(const TDisc &) const = default;
};

// How READ DISC INFORMATION / READ TRACK INFORMATION see the disc.
struct TTrackView {
    uint32_t Number = 0, Session = 0;
    uint32_t Start = 0, Size = 0, Nwa = 0, Free = 0, LastRecorded = 0;
    bool NwaValid = false, Blank = false, Reserved = false, Recorded = false;
};

struct TDiscView {
    uint8_t Status = 0;      // 00b blank, 01b appendable, 10b complete
    uint8_t LastSession = 0; // 00b empty, 01b incomplete, 11b complete
    uint32_t Sessions = 1, FirstTrackOfLast = 1, LastTrackOfLast = 1;
};

// A new blank disc (or, for read-only media, a pressed one of the given size).
TDisc NewDisc(TMedium m, uint32_t capacity);

// The largest capacity the model can address on a medium: a CD's as minutes, seconds and
// frames below 100 minutes, other media's as 32-bit block addresses.
uint32_t CapacityLimit(TMedium m);
// How many tracks a disc can hold: 99 on CD, 255 elsewhere (the TOC's one-byte numbers).
uint32_t TrackLimit(TMedium m);

// Where a track ends once closed: a CD track padded to its least size and given its run-out,
// a DVD or BD track rounded up to whole write units.
uint64_t ClosedEnd(const TDisc &d, const TTrack &t);

TDiscView Summary(const TDisc &d);
// Every track in number order, including the invisible one at the end of an appendable disc.
std::vector<TTrackView> Tracks(const TDisc &d);
// Tracks of closed sessions (what the TOC lists) with the lead-out after them.
std::vector<TTrackView> TocTracks(const TDisc &d, uint32_t *leadOut);
// The last block a READ CAPACITY reports (0 on a blank sequential disc).
uint32_t LastReadableBlock(const TDisc &d);

TSenseCode CheckWrite(const TDisc &d, uint32_t lba, uint32_t blocks);
void ApplyWrite(TDisc &d, uint32_t lba, uint32_t blocks);
TSenseCode CheckRead(const TDisc &d, uint32_t lba, uint32_t blocks);
// Whether a sector of the range lies in one of the disc's unreadable runs.
bool HitsUnreadable(const TDisc &d, uint32_t lba, uint32_t blocks);

// CD track at once: SYNCHRONIZE CACHE writes the run-out of the track being written.
void FinishCdTrack(TDisc &d);
// A writer that died between two saves of the state leaves its last WRITEs in the disc file
// alone: an incomplete track that the file's data (fileBlocks long) reaches past is taken to
// hold them, as a drive holds every block it took.
void TakeUnsavedWrites(TDisc &d, uint64_t fileBlocks);
TSenseCode CloseTrack(TDisc &d, uint32_t number);
// keepOpen: the disc stays appendable after the session is closed.
TSenseCode CloseSession(TDisc &d, bool keepOpen);
TSenseCode Finalize(TDisc &d);
TSenseCode ReserveTrack(TDisc &d, uint32_t blocks);
void BlankDisc(TDisc &d);

} // namespace vdrive
