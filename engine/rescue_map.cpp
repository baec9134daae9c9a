// The read's map in ddrescue's mapfile format.
#include "rescue_map.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace {
// Runs count sectors while the map's text counts bytes: Format multiplies by this and Parse
// divides.
constexpr int64_t SectorBytes = 2048;

bool Refuse(std::string *why, const std::string &text) {
    *why = text;
    return false;
}

// Takes "0x" and 1 to 16 hex digits, which always fit 64 bits, so stoull can't throw. A value with
// the top bit set turns negative and is refused.
bool HexNumber(const std::string &word, int64_t *value) {
    if (word.size() < 3 || word.size() > 18 || word.compare(0, 2, "0x") != 0 ||
        word.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
        return false;
    *value = int64_t(std::stoull(word.substr(2), nullptr, 16));
    return *value >= 0;
}

// Parse has already refused characters outside the format, so the default covers '?', '*' and '/'.
TSectorStatus StatusOf(char c) {
    switch (c) {
    case '+': return TSectorStatus::Finished;
    case '-': return TSectorStatus::Unreadable;
    default: return TSectorStatus::Untried;
    }
}

// Pads to at least eight digits and grows beyond them: sector 16 is byte 32768, written
// 0x00008000.
std::string Hex(int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08" PRIX64, uint64_t(value));
    return text;
}
} // namespace

TRescueMap::TRescueMap(int64_t sectors) {
    if (sectors > 0)
        Blocks.push_back({0, sectors, TSectorStatus::Untried});
}

// The end of the last run, which holds because Mark and Parse keep the runs in ascending order.
int64_t TRescueMap::Sectors() const {
    return Blocks.empty() ? 0 : Blocks.back().Start + Blocks.back().Count;
}

int64_t TRescueMap::Count(TSectorStatus status) const {
    int64_t n = 0;
    for (const TMapRun &r : Blocks)
        n += r.Status == status ? r.Count : 0;
    return n;
}

std::vector<TMapRun> TRescueMap::Unfinished() const {
    std::vector<TMapRun> runs;
    for (const TMapRun &r : Blocks)
        if (r.Status != TSectorStatus::Finished) {
            // Adjacent untried and unreadable runs join into one that keeps the first one's
            // status: '?' over 0-9 and '-' over 10-14 give a run of 15 sectors marked Untried.
            // Callers can't tell the two apart by it.
            if (!runs.empty() && runs.back().Start + runs.back().Count == r.Start)
                runs.back().Count += r.Count;
            else
                runs.push_back(r);
        }
    return runs;
}

// The runs around the marked one keep their parts outside it; neighbours of one status merge.
void TRescueMap::Mark(int64_t start, int64_t count, TSectorStatus status) {
    // Rebuilds the whole list in order. With 100 untried sectors, marking 10-14 finished gives 0-9
    // '?', 10-14 '+', 15-99 '?'; marking 15-19 finished then widens the middle run to 10-19.
    const int64_t end = start + count;
    std::vector<TMapRun> out;
    // Drops empty or negative pieces, so the splitting below needn't check whether a run really
    // sticks out of the marked range.
    auto add = [&out](TMapRun run) {
        if (run.Count <= 0)
            return;
        if (!out.empty() && out.back().Status == run.Status &&
            out.back().Start + out.back().Count == run.Start)
            out.back().Count += run.Count;
        else
            out.push_back(run);
    };
    // The marked range may overlap several runs but must go in once, before the first piece that
    // follows it.
    bool placed = false;
    for (const TMapRun &r : Blocks) {
        const int64_t rEnd = r.Start + r.Count;
        if (rEnd <= start || r.Start >= end) {
            if (!placed && r.Start >= end) {
                add({start, count, status});
                placed = true;
            }
            add(r);
            continue;
        }
        add({r.Start, start - r.Start, r.Status});
        if (!placed) {
            add({start, count, status});
            placed = true;
        }
        add({end, rEnd - end, r.Status});
    }
    // Reached when the range lies past every run, as on an empty map; Parse builds its merged map
    // this way.
    if (!placed)
        add({start, count, status});
    Blocks = std::move(out);
}

// The position comes in sectors and is written in bytes. Each run's status character is the enum's
// own value.
std::string TRescueMap::Format(int64_t position, bool finished) const {
    std::string text = "# Mapfile. Created by plivanto-cli read\n";
    text += finished ? "# Finished\n" : "# Copying non-tried blocks... Pass 1 (forwards)\n";
    text += "# current_pos  current_status  current_pass\n";
    text += Hex(position * SectorBytes) +
            (finished ? "     +               1\n" : "     ?               1\n");
    text += "#      pos        size  status\n";
    for (const TMapRun &r : Blocks)
        text += Hex(r.Start * SectorBytes) + "  " + Hex(r.Count * SectorBytes) + "  " +
                char(r.Status) + "\n";
    return text;
}

// Works on a local map and assigns *map only at the end, so a refused text leaves the caller's map
// as it was.
bool TRescueMap::Parse(const std::string &text, TRescueMap *map, std::string *why) {
    std::istringstream in(text);
    std::string line;
    bool statusLine = false;
    TRescueMap parsed;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string pos, size, status;
        // Blank and comment lines are skipped but still counted, so the number in an error matches
        // the line in the file.
        if (!(words >> pos) || pos[0] == '#')
            continue;
        std::string where = "line " + std::to_string(number) + ": ";
        int64_t at = 0, bytes = 0;
        if (!statusLine) {
            // The first line that is no comment holds the current position and status; only its
            // position is checked, and nothing from it is kept.
            statusLine = true;
            if (!HexNumber(pos, &at))
                return Refuse(why, where + "expected the current position");
            continue;
        }
        if (!(words >> size >> status) || !HexNumber(pos, &at) || !HexNumber(size, &bytes) ||
            status.size() != 1 || std::string("?*/-+").find(status[0]) == std::string::npos)
            return Refuse(why, where + "expected 'POS SIZE STATUS'");
        if (at % SectorBytes || bytes % SectorBytes || bytes == 0)
            return Refuse(why, where + "not whole sectors of 2048 bytes");
        // Makes the blocks start at 0 without gaps or overlaps: after a block at 0x0 of size
        // 0x8000 the next must start at 0x8000.
        if (at != parsed.Sectors() * SectorBytes)
            return Refuse(why, where + "does not start where the line before ends");
        parsed.Blocks.push_back({at / SectorBytes, bytes / SectorBytes, StatusOf(status[0])});
    }
    if (parsed.Blocks.empty())
        return Refuse(why, "it lists no sectors");
    // Blocks that differed in the text may now share a status, such as '*' beside '?'; passing
    // them through Mark joins them.
    TRescueMap merged;
    for (const TMapRun &r : parsed.Blocks)
        merged.Mark(r.Start, r.Count, r.Status);
    *map = std::move(merged);
    return true;
}

bool SaveRescueMap(const std::string &path, const std::string &text) {
    // In the same directory as the map, so the rename stays within one file system.
    const std::string temporary = path + ".tmp";
    std::FILE *f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write;
    // buffered data may also fail only here.
    written = std::fclose(f) == 0 && written;
    std::error_code ec;
    if (written)
        std::filesystem::rename(temporary, path, ec);
    if (!written || ec)
        std::filesystem::remove(temporary, ec);
    return written && !ec;
}
