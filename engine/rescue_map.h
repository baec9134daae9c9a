// The map of a disc read: which sectors of the range are read, unreadable or not tried yet,
// in GNU ddrescue's mapfile format (byte positions from the image's start, in hex), so that
// the user's rescue tools take it and a later read continues from it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The block statuses of the format that a read uses; a map's other ones ('*' non-trimmed,
// '/' non-scraped) are read as not tried.
enum class TSectorStatus : char { Untried = '?', Unreadable = '-', Finished = '+' };

struct TMapRun {
    int64_t Start = 0; // sectors from the image's start
    int64_t Count = 0;
    TSectorStatus Status = TSectorStatus::Untried;
};

class TRescueMap {
  public:
    // A map of sectors not tried yet.
    explicit TRescueMap(int64_t sectors = 0);
    void Mark(int64_t start, int64_t count, TSectorStatus status);
    const std::vector<TMapRun> &Runs() const { return Blocks; }
    int64_t Sectors() const;
    int64_t Count(TSectorStatus status) const;
    // The runs a read still has to try: the untried and the unreadable ones.
    std::vector<TMapRun> Unfinished() const;
    // The map's text; position is the sector the read is at, finished says the read has
    // tried every sector.
    std::string Format(int64_t position, bool finished) const;
    // False, with the reason, for a text that is no mapfile of whole sectors from 0.
    static bool Parse(const std::string &text, TRescueMap *map, std::string *why);

  private:
    std::vector<TMapRun> Blocks;
};

// Writes the text beside the map and renames it over the map, so that an interrupted write
// leaves the previous map; False when the file cannot be written.
bool SaveRescueMap(const std::string &path, const std::string &text);
