// SEND CUE SHEET and the session at once it starts on CD: the host writes the session from
// the first track's pre-gap, which the disc does not keep, and SYNCHRONIZE CACHE ends it.
#include "vdrive/drive.h"

#include <algorithm>

namespace vdrive {
namespace {

constexpr size_t EntrySize = 8;
constexpr uint8_t LeadOut = 0xAA;
constexpr int64_t PregapBlocks = 150;

bool SessionAtOnce(const TDrive &d) { return (d.WritePage[2] & 0x0F) == 0x02; }

// An absolute MSF of an entry: 00:02:00 is LBA 0.
int64_t EntryLba(const uint8_t *e) { return (e[5] * 60 + e[6]) * 75 + e[7] - PregapBlocks; }

// The one data track the recorder keeps per session: its start and the lead-out's, or false
// when the sheet holds audio or more than one track.
bool ReadCue(const uint8_t *p, size_t length, TCue *cue) {
    int tracks = 0;
    bool leadOut = false;
    for (size_t at = 0; at < length; at += EntrySize) {
        const uint8_t *e = p + at;
        uint8_t track = e[1], index = e[2], form = e[3] & 0x3F;
        if (track == 0)
            continue; // the lead-in
        if (track == LeadOut) {
            cue->LeadOut = EntryLba(e);
            leadOut = true;
        } else if (form != 0x10 && form != 0x14) {
            return false; // audio: the disc file holds 2048-byte data blocks only
        } else if (index == 1) {
            cue->Start = EntryLba(e);
            ++tracks;
        }
    }
    return tracks == 1 && leadOut && cue->LeadOut > cue->Start;
}

} // namespace

void SendCueSheet(TDrive &d, TCommand &c) {
    uint32_t length = GetBE24(c.Cdb + 6);
    bool cd = d.Disc.Kind == TMedium::CDR || d.Disc.Kind == TMedium::CDRW;
    if (!cd || !SessionAtOnce(d)) {
        Fail(c, cd ? sense::CommandSequenceError : sense::IncompatibleMedium);
        return;
    }
    if (length == 0 || length % EntrySize || c.OutLength < length) {
        Fail(c, sense::ParameterListLengthError);
        return;
    }
    TDisc &disc = d.Target();
    auto views = Tracks(disc);
    const TTrackView &next = views.back();
    if (disc.Finalized || !next.Blank || !next.NwaValid) {
        Fail(c, sense::CommandSequenceError);
        return;
    }
    TCue cue;
    if (!ReadCue(c.Out, length, &cue) || cue.Start != int64_t(next.Nwa) ||
        cue.LeadOut > int64_t(next.Start) + next.Free) {
        Fail(c, sense::InvalidFieldInParameterList);
        return;
    }
    d.Cue = cue;
}

uint32_t SkipCuePregap(const TDrive &d, uint32_t lba, uint32_t blocks) {
    if (!d.Cue)
        return 0;
    int64_t first = int32_t(lba); // the pre-gap's addresses are negative
    if (first < d.Cue->Start - PregapBlocks || first >= d.Cue->Start)
        return 0;
    return uint32_t(std::min<int64_t>(blocks, d.Cue->Start - first));
}

void EndCueSession(TDrive &d) {
    if (!d.Cue)
        return;
    TCue cue = *d.Cue;
    d.Cue.reset();
    bool multiSession = (d.WritePage[3] >> 6) == 0x03;
    TDisc &disc = d.Target();
    FinishCdTrack(disc);
    // The track ends where the cue sheet put the lead-out: no run-out as in track at once.
    if (!disc.Sessions.empty() && !disc.Sessions.back().Closed &&
        !disc.Sessions.back().Tracks.empty()) {
        TTrack &t = disc.Sessions.back().Tracks.back();
        if (t.Closed && cue.LeadOut - t.Start >= t.Written)
            t.Size = uint32_t(cue.LeadOut - t.Start);
    }
    CloseSession(disc, multiSession);
}

} // namespace vdrive
