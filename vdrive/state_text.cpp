// The state file's text: writing it, reading it line by line, and checking the disc it
// describes before the recorder takes it.
#include "vdrive/state_text.h"

#include <set>
#include <sstream>

namespace vdrive {
namespace {

// Turns a disc into lines of text and back. FormatState writes the marker line, the settings, the
// sessions with their tracks and the unreadable runs. ParseState checks the marker, feeds the
// other lines one by one to a TLineReader that fills a copy of the caller's disc, then has
// CheckDisc judge the whole. The reader refuses what is wrong in a line or against earlier lines;
// rules that compare tracks or runs with the capacity wait for the end, since the settings may
// come after them. Each failure passes a one-line reason through Refuse and stops the reading.
constexpr const char *Magic = "plivanto-virtual-disc 1";

const char *YesNo(bool v) { return v ? "yes" : "no"; }

std::string Text(uint64_t n) { return std::to_string(n); }

// Returns false so that a check can store its reason and leave in a single return statement.
bool Refuse(std::string *why, std::string text) {
    *why = std::move(text);
    return false;
}

// Reads the lines after the first into a disc; Why holds the reason when one fails.
class TLineReader {
  public:
    explicit TLineReader(TDisc &disc) : Disc(disc) {}
    bool Read(const std::string &line);
    std::string Why;

  private:
    bool Fail(std::string why) { return Refuse(&Why, std::move(why)); }
    bool Number(const std::string &word, uint32_t *v);
    bool Flag(const std::string &word, bool *v);
    bool Setting(const std::string &key, const std::string &value);
    bool Track(std::istringstream &in);
    bool TrackWord(const std::string &word, TTrack &t, bool *sized);
    bool Unreadable(std::istringstream &in);

    // Filled in place, so a failing line leaves it half read; ParseState therefore hands in a
    // copy.
    TDisc &Disc;
    // Settings met so far, each allowed once; session, track and unreadable lines may repeat and
    // are not entered here.
    std::set<std::string> Seen;
    // Runs on across sessions, so that messages number tracks the way CheckSessions does.
    uint32_t TrackCount = 0;
};

bool TLineReader::Read(const std::string &line) {
    std::istringstream in(line);
    std::string key, value, extra;
    in >> key;
    // A '#' counts only at the start of the first word: "capacity 100 # small" fails below with an
    // unexpected '#'.
    if (key.empty() || key[0] == '#')
        return true;
    if (key == "track")
        return Track(in);
    if (key == "unreadable")
        return Unreadable(in);
    if (!(in >> value))
        return Fail("missing value");
    if (in >> extra)
        return Fail("unexpected '" + extra + "'");
    return Setting(key, value);
}

bool TLineReader::Number(const std::string &word, uint32_t *v) {
    // The length is limited before the conversion because std::stoull throws on overflow: ten
    // digits fit in 64 bits, and the range test then refuses 4294967296. Signs are refused as
    // non-digits.
    bool digits = !word.empty() && word.size() <= 10 &&
                  word.find_first_not_of("0123456789") == std::string::npos;
    uint64_t n = digits ? std::stoull(word) : 0;
    if (!digits || n > UINT32_MAX)
        return Fail("'" + word + "' is not a number from 0 to 4294967295");
    *v = uint32_t(n);
    return true;
}

bool TLineReader::Flag(const std::string &word, bool *v) {
    if (word != "yes" && word != "no")
        return Fail("expected yes or no, not '" + word + "'");
    *v = word == "yes";
    return true;
}

bool TLineReader::Setting(const std::string &key, const std::string &value) {
    if (key == "session") {
        if (value != "open" && value != "closed")
            return Fail("cannot understand 'session " + value + "'");
        // Opens a new session without tracks; the track lines that follow go into it until the
        // next session line.
        Disc.Sessions.push_back({{}, value == "closed"});
        return true;
    }
    static const std::set<std::string> Keys{"medium", "capacity", "formatted", "finalized",
                                            "written"};
    if (!Keys.count(key))
        return Fail("unknown item '" + key + "'");
    if (!Seen.insert(key).second)
        return Fail("'" + key + "' is given twice");
    // Fail returns false, so the whole expression is true only when ParseMedium succeeded.
    if (key == "medium")
        return ParseMedium(value, &Disc.Kind) || Fail("unknown medium '" + value + "'");
    if (key == "capacity")
        return Number(value, &Disc.Capacity);
    // Only the three flags are left here, and "written" is the fall-through: a key added to Keys
    // without a branch of its own would set Disc.Written.
    return Flag(value, key == "formatted"   ? &Disc.Formatted
                       : key == "finalized" ? &Disc.Finalized
                                            : &Disc.Written);
}

bool TLineReader::Track(std::istringstream &in) {
    if (Disc.Sessions.empty())
        return Fail("a track before the first 'session' line");
    std::string start, written, word;
    if (!(in >> start >> written))
        return Fail("expected 'track START WRITTEN [closed] [reserved] [size=N]'");
    TTrack t;
    bool sized = false;
    if (!Number(start, &t.Start) || !Number(written, &t.Written))
        return false;
    // The optional words come in any order, so the rules that combine them wait until the loop has
    // ended.
    while (in >> word)
        if (!TrackWord(word, t, &sized))
            return false;
    std::string name = "track " + Text(++TrackCount) + ": ";
    if (sized && !t.Closed && !t.Reserved)
        return Fail(name + "'size=' is for closed or reserved tracks");
    // Without a size such a track is exactly as long as what was written: "track 0 500 closed"
    // gets size 500.
    if (!sized && (t.Closed || t.Reserved))
        t.Size = t.Written;
    if ((t.Closed || t.Reserved) && t.Size < t.Written)
        return Fail(name + "size " + Text(t.Size) + " is less than the " + Text(t.Written) +
                    " blocks written");
    // Also catches "track 0 0 reserved", whose size was just taken from its 0 written blocks.
    if (t.Reserved && t.Size == 0)
        return Fail(name + "a reserved track has a size");
    Disc.Sessions.back().Tracks.push_back(t);
    return true;
}

bool TLineReader::Unreadable(std::istringstream &in) {
    std::string start, count, extra;
    if (!(in >> start >> count))
        return Fail("expected 'unreadable START COUNT'");
    if (in >> extra)
        return Fail("unexpected '" + extra + "'");
    TSectorRun run;
    if (!Number(start, &run.Start) || !Number(count, &run.Count))
        return false;
    // CheckDisc names the last sector of a run as start + count - 1, which needs a count of at
    // least 1.
    if (run.Count == 0)
        return Fail("an unreadable run holds at least one sector");
    Disc.Unreadable.push_back(run);
    return true;
}

// Searching backwards from position 0 makes rfind a prefix test, and 5 is the length of "size=". A
// bare "size=" leaves an empty word, which Number refuses.
bool TLineReader::TrackWord(const std::string &word, TTrack &t, bool *sized) {
    if (word == "closed")
        t.Closed = true;
    else if (word == "reserved")
        t.Reserved = true;
    else if (word.rfind("size=", 0) != 0)
        return Fail("unexpected '" + word + "' in a track line");
    else if (!Number(word.substr(5), &t.Size))
        return false;
    else
        *sized = true;
    return true;
}

// Sessions in order, each with tracks; tracks in order, inside the disc; only the end of the
// disc still being written.
bool CheckSessions(const TDisc &d, std::string *why) {
    uint32_t number = 0;
    // End of the previous track, kept across sessions so that a session's first track is also
    // checked against the session before.
    uint64_t end = 0;
    for (size_t i = 0; i < d.Sessions.size(); ++i) {
        const TSession &s = d.Sessions[i];
        if (s.Tracks.empty())
            return Refuse(why, "session " + Text(i + 1) + " has no track");
        if (!s.Closed && i + 1 != d.Sessions.size())
            return Refuse(why, "only the last session may be open");
        for (size_t j = 0; j < s.Tracks.size(); ++j) {
            const TTrack &t = s.Tracks[j];
            std::string name = "track " + Text(++number);
            // A track may start right at the previous end or leave a gap; the first has nothing
            // before it and may start anywhere.
            if (number > 1 && t.Start < end)
                return Refuse(why, name + " starts before the end of track " + Text(number - 1));
            if (t.End() > d.Capacity)
                return Refuse(why, name + " ends past the capacity (" + Text(d.Capacity) + ")");
            // A track that fits as it stands can still be refused for where closing it would put
            // its end.
            if (ClosedEnd(d, t) > d.Capacity)
                return Refuse(why, name + " would end past the capacity (" + Text(d.Capacity) +
                                       ") once closed");
            if (s.Closed && !t.Closed)
                return Refuse(why, name + ": a closed session holds closed tracks only");
            // Reserved tracks may stand anywhere in the open session; a track neither closed nor
            // reserved must be its last.
            if (!t.Closed && !t.Reserved && j + 1 != s.Tracks.size())
                return Refuse(why,
                              name + ": only the last track of the open session may be incomplete");
            end = t.End();
        }
    }
    return true;
}

bool CheckDisc(const TDisc &d, std::string *why) {
    std::string medium = MediumName(d.Kind);
    uint32_t limit = CapacityLimit(d.Kind);
    if (d.Capacity == 0 || d.Capacity > limit)
        return Refuse(why, "capacity " + Text(d.Capacity) + " is outside 1.." + Text(limit) +
                               " for a " + medium);
    // Sequential media are described by sessions, tracks and Finalized, the others by Written; a
    // disc that mixes the two is refused.
    bool sequential = InfoOf(d.Kind).Sequential;
    if (!sequential && !d.Sessions.empty())
        return Refuse(why, "a " + medium + " has no sessions or tracks on file");
    if (!sequential && d.Finalized)
        return Refuse(why, "'finalized yes' is for write-once media");
    if (sequential && d.Written)
        return Refuse(why, "'written yes' is for overwritable media");
    // Looking at the last session is enough, as CheckSessions refuses an open one before it. The
    // test for an empty list must come first, because back() needs an element.
    if (d.Finalized && (d.Sessions.empty() || !d.Sessions.back().Closed))
        return Refuse(why, "a finalized disc holds at least one closed session and no open one");
    size_t tracks = 0;
    for (const auto &s : d.Sessions)
        tracks += s.Tracks.size();
    if (tracks > TrackLimit(d.Kind))
        return Refuse(why, Text(tracks) + " tracks: a " + medium + " holds at most " +
                               Text(TrackLimit(d.Kind)) + " tracks");
    // Added in 64 bits: start 4294967295 with count 2 would wrap to 1 in 32 bits and pass as
    // inside the disc.
    for (const TSectorRun &r : d.Unreadable)
        if (uint64_t(r.Start) + r.Count > d.Capacity)
            return Refuse(why, "unreadable sectors " + Text(r.Start) + ".." +
                                   Text(uint64_t(r.Start) + r.Count - 1) +
                                   " lie past the capacity (" + Text(d.Capacity) + ")");
    return CheckSessions(d, why);
}

} // namespace

std::string FormatState(const TDisc &d) {
    std::ostringstream out;
    out << Magic << "\nmedium " << MediumName(d.Kind) << "\ncapacity " << d.Capacity
        << "\nformatted " << YesNo(d.Formatted) << "\nfinalized " << YesNo(d.Finalized)
        << "\nwritten " << YesNo(d.Written) << "\n";
    for (const auto &s : d.Sessions) {
        out << "session " << (s.Closed ? "closed" : "open") << "\n";
        for (const auto &t : s.Tracks) {
            out << "track " << t.Start << " " << t.Written;
            if (t.Closed)
                out << " closed";
            if (t.Reserved)
                out << " reserved";
            // Written only for these tracks, because the reader refuses "size=" on others.
            if (t.Closed || t.Reserved)
                out << " size=" << t.Size;
            out << "\n";
        }
    }
    for (const TSectorRun &r : d.Unreadable)
        out << "unreadable " << r.Start << " " << r.Count << "\n";
    return out.str();
}

namespace {
// A line without its end, LF or (from an editor on Windows) CR LF.
bool NextLine(std::istream &in, std::string &line) {
    if (!std::getline(in, line))
        return false;
    // The first line is compared whole with Magic, so a leftover CR would make the text
    // unrecognized.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}
} // namespace

bool ParseState(const std::string &text, TDisc *disc, std::string *error) {
    std::istringstream in(text);
    std::string line;
    if (!NextLine(in, line) || line != Magic)
        return Refuse(error, std::string("the first line is not '") + Magic + "'");
    // Starting from the caller's disc keeps its value for each setting the text leaves out, while
    // sessions and unreadable runs come from the text alone.
    TDisc d = *disc;
    d.Sessions.clear();
    d.Unreadable.clear();
    TLineReader reader(d);
    for (int number = 2; NextLine(in, line); ++number)
        if (!reader.Read(line))
            return Refuse(error, "line " + Text(uint64_t(number)) + ": " + reader.Why);
    // Only the copy has been filled, so disc->Kind is still the caller's medium. Tested before
    // CheckDisc, so that a wrong kind of disc is reported as that and not by some limit it breaks.
    if (!SameFamily(d.Kind, disc->Kind))
        return Refuse(error, std::string("it holds a ") + MediumName(d.Kind) + " disc, not " +
                                 MediumName(disc->Kind));
    if (!CheckDisc(d, error))
        return false;
    *disc = d;
    return true;
}

} // namespace vdrive
