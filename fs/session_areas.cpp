// The recorded area of each session, from READ TRACK INFORMATION of each track (MMC-5 6.27).
#include "fs/session_areas.h"

#include "wire/disc_info.h"

#include <algorithm>

namespace {

// The reply's bytes 3 and 33, 6 and 7.
uint16_t SessionOf(const TTrackInfo &t) { return uint16_t(t.Bytes32To37[1] << 8 | t.Bytes2To7[1]); }

} // namespace

std::vector<TSessionArea> RecordedSessions(TSCSIDevice &dev, uint16_t lastTrack) {
    std::vector<TSessionArea> sessions;
    // The first track that cannot be read ends the list; sessions found before it are kept.
    for (uint16_t n = 1; n <= lastTrack && ReadTrackInformation(dev, n); ++n) {
        const TTrackInfo &t = dev.TrackInfo;
        const uint64_t end = RecordedTrackEnd(t);
        // A track without data neither opens a session nor sets its start.
        if (end == 0)
            continue;
        // Only the last session is compared, which relies on a session's tracks having consecutive
        // numbers.
        if (sessions.empty() || sessions.back().Number != SessionOf(t))
            sessions.push_back({SessionOf(t), t.TrackStart, t.TrackStart});
        TSessionArea &s = sessions.back();
        s.End = std::max(s.End, end);
    }
    return sessions;
}

TFileArea::TFileArea(const std::vector<TSessionArea> &sessions, uint16_t session) {
    for (const TSessionArea &s : sessions)
        if (s.Number <= session && s.End > s.Start)
            Runs.emplace_back(s.Start, s.End);
}

TFileArea TFileArea::Below(uint64_t end) {
    TFileArea area;
    if (end > 0)
        area.Runs.emplace_back(0, end);
    return area;
}

// Returning `first` itself makes Holds fail for any count above 0. With a run [100, 200),
// RunEnd(150) is 200, so 50 sectors from 150 are held and 51 are not.
uint64_t TFileArea::RunEnd(uint64_t first) const {
    for (const auto &[start, end] : Runs)
        if (first >= start && first < end)
            return end;
    return first;
}
