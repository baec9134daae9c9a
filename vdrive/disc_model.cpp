// The recorder's disc model: tracks, sessions, and the rules for writing and closing.
#include "vdrive/disc_model.h"

#include <algorithm>
#include <optional>

namespace vdrive {
namespace {

// CD geometry (MMC-5 4.2, libburn cookbook): 150-block pre-gap before each track after the
// first, at least 300 blocks per track, 2 run-out blocks after a track-at-once track, and
// lead-out plus lead-in between sessions.
constexpr uint32_t CdPregap = 150, CdMinTrack = 300, CdRunOut = 2;
constexpr uint32_t CdFirstSessionGap = 11400, CdLaterSessionGap = 6900;

bool IsCd(const TDisc &d) { return InfoOf(d.Kind).Fam == TFamily::CD; }
bool Sequential(const TDisc &d) { return InfoOf(d.Kind).Sequential; }

// Rounds up to the medium's write unit: with Align 16, 33 becomes 48 and 48 stays 48.
uint64_t AlignUp(const TDisc &d, uint64_t v) {
    uint64_t a = InfoOf(d.Kind).Align;
    return (v + a - 1) / a * a;
}

uint64_t NextTrackStart(const TDisc &d) {
    if (d.Sessions.empty())
        return 0;
    const TSession &s = d.Sessions.back();
    // Relies on every stored session holding at least one track, which is why new sessions get
    // their first track at once.
    uint64_t end = AlignUp(d, s.Tracks.back().End());
    if (!s.Closed)
        return end + (IsCd(d) ? CdPregap : 0);
    if (!IsCd(d))
        return end;
    // The gap after the first session is the longer one: if that session is closed and ends at
    // 302, the next track starts at 302 + 11400 = 11702. Were it still open, only the pre-gap
    // would be added, giving 452.
    return end + (d.Sessions.size() == 1 ? CdFirstSessionGap : CdLaterSessionGap);
}

size_t TrackCount(const TDisc &d) {
    size_t n = 0;
    for (const auto &s : d.Sessions)
        n += s.Tracks.size();
    return n;
}

// The invisible track is the blank space behind the last stored track, where a new one could
// begin. It is never stored, only worked out from the rest. A reserved last track does not hide
// it, since its end is already fixed.
bool HasInvisibleTrack(const TDisc &d) {
    if (!Sequential(d) || d.Finalized || TrackCount(d) >= TrackLimit(d.Kind))
        return false;
    if (!d.Sessions.empty() && !d.Sessions.back().Closed) {
        const TTrack &t = d.Sessions.back().Tracks.back();
        if (!t.Closed && !t.Reserved)
            return false; // the incomplete track is the one being written
    }
    return NextTrackStart(d) < d.Capacity;
}

TSession *OpenSession(TDisc &d) {
    // Only the last session can be open; a new one is added only when this returns null.
    if (d.Sessions.empty() || d.Sessions.back().Closed)
        return nullptr;
    return &d.Sessions.back();
}

// What a track from `start` can still take at `nwa` and yet end inside the disc once closed:
// closing adds a CD track's run-out (and pads it to 300 blocks), and rounds a DVD or BD track
// up to whole units.
uint32_t Room(const TDisc &d, uint64_t start, uint64_t nwa) {
    uint64_t room = d.Capacity > start ? d.Capacity - start : 0;
    uint64_t unit = InfoOf(d.Kind).Align;
    // A closed CD track takes at least 302 blocks, so less space than that counts as none. With
    // capacity 1000, start 0 and nwa 400, room is 998 and 598 blocks are left; the run-out then
    // ends exactly at 1000.
    if (IsCd(d))
        room = room >= CdMinTrack + CdRunOut ? room - CdRunOut : 0;
    else
        room = room / unit * unit;
    // Needs nwa at or past start, or the subtraction would wrap.
    uint64_t used = nwa - start;
    return room > used ? uint32_t(room - used) : 0;
}

// Fills in all but the number and session, which depend on the track's place on the disc and are
// set by Tracks.
TTrackView ViewOf(const TDisc &d, const TTrack &t) {
    TTrackView v;
    v.Start = t.Start;
    v.Reserved = t.Reserved;
    v.Blank = t.Written == 0 && !t.Closed;
    v.Recorded = t.Written > 0;
    v.LastRecorded = t.Written ? t.Start + t.Written - 1 : 0;
    v.Nwa = uint32_t(t.Nwa());
    if (t.Closed) {
        v.Size = t.Size;
    } else if (t.Reserved) {
        v.Size = t.Size;
        // A full reservation has no next writable address. One of 320 blocks with 64 written has
        // 256 free.
        v.NwaValid = t.Written < t.Size;
        v.Free = t.Size - t.Written;
    } else { // incomplete: reaches to the end of the disc
        v.Size = d.Capacity - t.Start;
        v.NwaValid = true;
        v.Free = Room(d, t.Start, t.Nwa());
    }
    // Zero here does not mean block 0, so users must look at NwaValid before they compare Nwa, as
    // CheckWrite does.
    if (!v.NwaValid)
        v.Nwa = 0;
    return v;
}

TTrack *TrackByNumber(TDisc &d, uint32_t number) {
    // Counts from 1 across sessions, the same numbering as Tracks. The invisible track has a
    // number there but no entry here, so it gives null.
    uint32_t n = 1;
    for (auto &s : d.Sessions)
        for (auto &t : s.Tracks)
            if (n++ == number)
                return &t;
    return nullptr;
}

void CloseOne(const TDisc &d, TTrack &t) {
    // The size must be set before the flag: ClosedEnd would take a closed track's end from the
    // size not yet computed.
    t.Size = uint32_t(ClosedEnd(d, t) - t.Start);
    t.Closed = true;
}

// On these media the host must close or fill the tracks itself before it closes the session; on
// others CloseSession does it.
bool StrictSessionClose(const TDisc &d) {
    return IsCd(d) || d.Kind == TMedium::DVDR || d.Kind == TMedium::DVDRW;
}

} // namespace

uint64_t ClosedEnd(const TDisc &d, const TTrack &t) {
    if (t.Closed || t.Reserved)
        return t.End();
    // 100 written blocks are padded to 300 and end at 302 from the start; 5000 end at 5002.
    if (IsCd(d))
        return uint64_t(t.Start) + std::max(t.Written, CdMinTrack) + CdRunOut;
    return t.Start + AlignUp(d, t.Written);
}

TDisc NewDisc(TMedium m, uint32_t capacity) {
    TDisc d;
    d.Kind = m;
    d.Capacity = capacity;
    if (IsReadOnly(m)) {
        // A read-only disc is one full, closed track in a closed session. Writable ones start with
        // no sessions at all, which is what blank means to the rest of the model.
        TTrack t{0, capacity, capacity, false, true};
        d.Sessions.push_back({{t}, true});
        d.Finalized = true;
        d.Written = true;
    }
    return d;
}

uint32_t CapacityLimit(TMedium m) {
    // The last address in minutes, seconds and frames is 99:59:74, or frame 449999. Block 0 lies
    // 150 frames in, so the limit is 449849.
    constexpr uint32_t CdLastFrame = 100 * 60 * 75 - 1, CdPregapFrames = 150;
    return InfoOf(m).Fam == TFamily::CD ? CdLastFrame - CdPregapFrames : UINT32_MAX;
}

uint32_t TrackLimit(TMedium m) { return InfoOf(m).Fam == TFamily::CD ? 99 : 255; }

std::vector<TTrackView> Tracks(const TDisc &d) {
    std::vector<TTrackView> out;
    // These media have no tracks of their own to list: the whole disc is shown as track 1, with
    // only the Written flag to tell blank from recorded.
    if (!Sequential(d)) {
        TTrackView v;
        v.Number = v.Session = 1;
        v.Size = d.Capacity;
        v.Recorded = d.Written;
        v.Blank = !d.Written;
        v.NwaValid = !IsReadOnly(d.Kind) && !d.Written;
        v.Free = v.NwaValid ? d.Capacity : 0;
        v.LastRecorded = d.Written && d.Capacity ? d.Capacity - 1 : 0;
        out.push_back(v);
        return out;
    }
    uint32_t number = 1, session = 1;
    for (const auto &s : d.Sessions) {
        for (const auto &t : s.Tracks) {
            TTrackView v = ViewOf(d, t);
            v.Number = number++;
            v.Session = session;
            out.push_back(v);
        }
        ++session;
    }
    if (HasInvisibleTrack(d)) {
        TTrackView v;
        v.Number = number;
        // After the loop, session is one past the last stored session. That is right for a track
        // that will open a new session; in an open session it must be one less.
        v.Session = (d.Sessions.empty() || d.Sessions.back().Closed) ? session : session - 1;
        v.Start = v.Nwa = uint32_t(NextTrackStart(d));
        v.Size = d.Capacity - v.Start;
        v.Free = Room(d, v.Start, v.Start);
        v.NwaValid = v.Blank = true;
        out.push_back(v);
    }
    return out;
}

TDiscView Summary(const TDisc &d) {
    TDiscView v;
    if (!Sequential(d)) {
        bool complete = IsReadOnly(d.Kind) || d.Written;
        v.Status = complete ? 2 : 0;
        v.LastSession = complete ? 3 : 0;
        return v;
    }
    auto tracks = Tracks(d);
    if (d.Sessions.empty())
        return v;
    bool open = !d.Sessions.back().Closed;
    // A disc also counts as complete when its last session is closed and no further track would
    // fit, even if it was never finalized.
    if (d.Finalized || (!open && !HasInvisibleTrack(d))) {
        v.Status = 2;
        v.LastSession = 3;
        v.Sessions = uint32_t(d.Sessions.size());
    } else {
        v.Status = 1;
        v.LastSession = open ? 1 : 0;
        // After a closed session, the empty one that the invisible track would open is counted
        // too. With tracks 1 and 2 in a closed session, Sessions is 2 and track 3 is both first
        // and last of it.
        v.Sessions = uint32_t(d.Sessions.size()) + (open ? 0 : 1);
    }
    v.LastTrackOfLast = tracks.back().Number;
    v.FirstTrackOfLast = v.LastTrackOfLast;
    for (const auto &t : tracks)
        if (t.Session == v.Sessions) {
            v.FirstTrackOfLast = t.Number;
            break;
        }
    return v;
}

std::vector<TTrackView> TocTracks(const TDisc &d, uint32_t *leadOut) {
    std::vector<TTrackView> out;
    *leadOut = 0;
    if (!Sequential(d)) {
        out = Tracks(d);
        *leadOut = d.Capacity;
        return out;
    }
    for (const auto &t : Tracks(d)) {
        // The invisible track may belong to a session that is not stored yet, so the bound is
        // tested before the index. The lead-out stays at the end of the last closed session, or 0
        // without one.
        if (t.Session > d.Sessions.size() || !d.Sessions[t.Session - 1].Closed)
            break;
        out.push_back(t);
        *leadOut = t.Start + t.Size;
    }
    return out;
}

uint32_t LastReadableBlock(const TDisc &d) {
    if (!Sequential(d))
        return d.Capacity ? d.Capacity - 1 : 0;
    uint64_t end = 0;
    for (const auto &s : d.Sessions)
        for (const auto &t : s.Tracks)
            if (t.Closed || t.Written)
                end = std::max(end, t.Closed ? t.End() : t.Nwa());
    return end ? uint32_t(end - 1) : 0;
}

TSenseCode CheckWrite(const TDisc &d, uint32_t lba, uint32_t blocks) {
    const auto &info = InfoOf(d.Kind);
    // Summed in 64 bits, so a large lba cannot wrap round and pass the range tests.
    uint64_t end = uint64_t(lba) + blocks;
    if (info.ReadOnly)
        return sense::CannotWriteIncompatibleFormat;
    if (!info.Sequential) {
        if (end > d.Capacity)
            return sense::LbaOutOfRange;
        if (lba % info.Align)
            return sense::InvalidAddressForWrite;
        return sense::NoSense;
    }
    if (d.Finalized)
        return sense::WriteProtected;
    if (lba >= d.Capacity)
        return sense::LbaOutOfRange;
    // Stays empty unless lba is the next writable address of some track. Several can qualify, as
    // each unfilled reservation has its own besides that of the incomplete or invisible track.
    std::optional<uint64_t> limit;
    for (const auto &v : Tracks(d))
        if (v.NwaValid && v.Nwa == lba)
            limit = v.Reserved ? uint64_t(v.Start) + v.Size : uint64_t(v.Nwa) + v.Free;
    if (!limit)
        return sense::InvalidAddressForWrite;
    return end > *limit ? sense::EndOfUserArea : sense::NoSense;
}

// Checks nothing itself: CheckWrite must have accepted the same range first.
void ApplyWrite(TDisc &d, uint32_t lba, uint32_t blocks) {
    if (!Sequential(d)) {
        d.Written = true;
        return;
    }
    if (TSession *s = OpenSession(d))
        for (auto &t : s->Tracks)
            if (!t.Closed && t.Nwa() == lba) {
                t.Written += blocks;
                return;
            }
    // No stored track took the blocks, so they begin the invisible track, in a new session if the
    // last one is closed. Its size stays 0 until CloseOne sets it.
    if (!OpenSession(d))
        d.Sessions.push_back({});
    d.Sessions.back().Tracks.push_back({lba, blocks, 0, false, false});
}

TSenseCode CheckRead(const TDisc &d, uint32_t lba, uint32_t blocks) {
    uint64_t end = uint64_t(lba) + blocks;
    if (end > d.Capacity)
        return sense::LbaOutOfRange;
    if (!Sequential(d))
        return sense::NoSense;
    // Hops from track to track, so a read may cross tracks that touch but not a gap. With tracks
    // at 0 to 320 and 320 to 640, a read from 310 moves to 320, then to 640. Zero can mark "not
    // found" because a reach lies above b.
    for (uint64_t b = lba; b < end;) {
        uint64_t reach = 0;
        for (const auto &s : d.Sessions)
            for (const auto &t : s.Tracks) {
                uint64_t readable = t.Closed ? t.End() : t.Nwa();
                if (b >= t.Start && b < readable)
                    reach = readable;
            }
        if (!reach)
            return sense::LbaOutOfRange;
        b = reach;
    }
    return sense::NoSense;
}

bool HitsUnreadable(const TDisc &d, uint32_t lba, uint32_t blocks) {
    const uint64_t end = uint64_t(lba) + blocks;
    // Both ranges exclude their end. For a run of 8 at block 100, a read of 4 blocks from 96
    // misses it and one of 5 hits it.
    for (const TSectorRun &r : d.Unreadable)
        if (lba < uint64_t(r.Start) + r.Count && r.Start < end)
            return true;
    return false;
}

void FinishCdTrack(TDisc &d) {
    TSession *s = OpenSession(d);
    if (!IsCd(d) || !s)
        return;
    TTrack &t = s->Tracks.back();
    // Only the last track can be the one being written. Reserved tracks are left open, as the host
    // may fill them later.
    if (!t.Closed && !t.Reserved && t.Written)
        CloseOne(d, t);
}

// Catches up when the sector file reaches further than the recorded state: with a track from 0,
// 100 blocks written and 164 in the file, Written becomes 164.
void TakeUnsavedWrites(TDisc &d, uint64_t fileBlocks) {
    TSession *s = OpenSession(d);
    if (!s || !Sequential(d))
        return;
    TTrack &t = s->Tracks.back();
    if (t.Closed || t.Reserved || fileBlocks <= t.Nwa())
        return;
    // Capped at what the track can take, so that it can still be closed inside the disc.
    const uint64_t reach = std::min<uint64_t>(fileBlocks, t.Nwa() + Room(d, t.Start, t.Nwa()));
    t.Written = uint32_t(reach - t.Start);
}

TSenseCode CloseTrack(TDisc &d, uint32_t number) {
    auto views = Tracks(d);
    if (number == 0 || number > views.back().Number)
        return sense::InvalidFieldInCdb;
    TTrack *t = TrackByNumber(d, number);
    if (t && !t->Closed)
        CloseOne(d, *t); // closing a complete or the invisible track changes nothing
    return sense::NoSense;
}

TSenseCode CloseSession(TDisc &d, bool keepOpen) {
    TSession *s = OpenSession(d);
    if (!s)
        return sense::NoSense; // an empty session: nothing to close
    // This pass only tests, so a refused close leaves every track as it was.
    for (auto &t : s->Tracks) {
        if (t.Closed)
            continue;
        if (StrictSessionClose(d) && t.Reserved && t.Written < t.Size)
            return sense::EmptyReservedTrack;
        if (StrictSessionClose(d) && !t.Reserved)
            return sense::IncompleteTrackInSession;
    }
    for (auto &t : s->Tracks)
        if (!t.Closed)
            CloseOne(d, t);
    // Must come before the test below: the space for another track depends on the session being
    // closed, which on a CD brings in the long gap.
    s->Closed = true;
    if (!keepOpen || !HasInvisibleTrack(d))
        d.Finalized = true;
    return sense::NoSense;
}

TSenseCode Finalize(TDisc &d) {
    if (OpenSession(d))
        return CloseSession(d, false);
    // A disc with no sessions stays blank rather than becoming a finalized empty one.
    if (!d.Sessions.empty())
        d.Finalized = true;
    return sense::NoSense;
}

TSenseCode ReserveTrack(TDisc &d, uint32_t blocks) {
    if (d.Finalized || !HasInvisibleTrack(d)) {
        // Tells the two refusals apart: with an open session the host can close a track and try
        // again, otherwise no reservation will ever fit.
        if (d.Finalized || !OpenSession(d))
            return sense::NoMoreReservations;
        return sense::CommandSequenceError; // a track is being written
    }
    uint64_t start = NextTrackStart(d);
    // Reserves whole units, so 100 blocks with Align 16 take 112, and the range test below uses
    // the rounded size.
    uint64_t size = AlignUp(d, blocks);
    if (blocks == 0 || start + size > d.Capacity)
        return sense::InvalidFieldInCdb;
    if (!OpenSession(d))
        d.Sessions.push_back({});
    d.Sessions.back().Tracks.push_back({uint32_t(start), 0, uint32_t(size), true, false});
    return sense::NoSense;
}

// Kind and capacity stay. Only the model is reset here; the sectors are in a file of their own.
void BlankDisc(TDisc &d) {
    d.Sessions.clear();
    d.Finalized = false;
    d.Written = false;
    d.Formatted = true;
}

} // namespace vdrive
