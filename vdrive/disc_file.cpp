// The disc on the host: the sector file, and the state file with its text format.
#include "vdrive/disc_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace vdrive {
namespace {

constexpr const char *Magic = "plivanto-virtual-disc 1";
constexpr uint64_t Block = 2048;

const char *YesNo(bool v) { return v ? "yes" : "no"; }

bool ParseBool(const std::string &word, bool *v) {
    if (word != "yes" && word != "no")
        return false;
    *v = word == "yes";
    return true;
}

bool ParseTrack(std::istringstream &in, TTrack *t) {
    uint64_t start = 0, written = 0;
    if (!(in >> start >> written) || start > UINT32_MAX || written > UINT32_MAX)
        return false;
    t->Start = uint32_t(start);
    t->Written = uint32_t(written);
    std::string word;
    while (in >> word) {
        if (word == "closed")
            t->Closed = true;
        else if (word == "reserved")
            t->Reserved = true;
        else if (word.rfind("size=", 0) == 0)
            t->Size = uint32_t(std::stoul(word.substr(5)));
        else
            return false;
    }
    if ((t->Closed || t->Reserved) && t->Size < t->Written)
        t->Size = t->Written;
    return true;
}

bool ParseLine(const std::string &line, TDisc *disc, std::string *why) {
    std::istringstream in(line);
    std::string key, word;
    in >> key;
    if (key.empty() || key[0] == '#')
        return true;
    if (key == "track") {
        TTrack t;
        if (disc->Sessions.empty()) {
            *why = "a track before the first 'session' line";
            return false;
        }
        if (!ParseTrack(in, &t)) {
            *why = "expected 'track START WRITTEN [closed] [reserved] [size=N]'";
            return false;
        }
        disc->Sessions.back().Tracks.push_back(t);
        return true;
    }
    if (!(in >> word)) {
        *why = "missing value";
        return false;
    }
    bool ok = true;
    if (key == "medium")
        ok = ParseMedium(word, &disc->Kind);
    else if (key == "capacity")
        disc->Capacity = uint32_t(std::stoul(word));
    else if (key == "formatted")
        ok = ParseBool(word, &disc->Formatted);
    else if (key == "finalized")
        ok = ParseBool(word, &disc->Finalized);
    else if (key == "written")
        ok = ParseBool(word, &disc->Written);
    else if (key == "session" && (word == "open" || word == "closed"))
        disc->Sessions.push_back({{}, word == "closed"});
    else
        ok = false;
    if (!ok)
        *why = "cannot understand '" + key + " " + word + "'";
    return ok;
}

bool Validate(TDisc *disc, std::string *why) {
    for (size_t i = 0; i < disc->Sessions.size(); ++i) {
        if (disc->Sessions[i].Tracks.empty()) {
            *why = "session " + std::to_string(i + 1) + " has no track";
            return false;
        }
        if (!disc->Sessions[i].Closed && i + 1 != disc->Sessions.size()) {
            *why = "only the last session may be open";
            return false;
        }
        for (const auto &t : disc->Sessions[i].Tracks)
            if (t.End() > disc->Capacity) {
                *why = "a track ends past the capacity";
                return false;
            }
    }
    return true;
}

} // namespace

std::string StatePath(const std::string &file) { return file + ".state"; }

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
            if (t.Closed || t.Reserved)
                out << " size=" << t.Size;
            out << "\n";
        }
    }
    return out.str();
}

bool ParseState(const std::string &text, TDisc *disc, std::string *error) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != Magic) {
        *error = std::string("the first line is not '") + Magic + "'";
        return false;
    }
    TDisc d = *disc;
    d.Sessions.clear();
    int number = 1;
    std::string why;
    while (std::getline(in, line)) {
        ++number;
        try {
            if (!ParseLine(line, &d, &why)) {
                *error = "line " + std::to_string(number) + ": " + why;
                return false;
            }
        } catch (const std::exception &) {
            *error = "line " + std::to_string(number) + ": bad number";
            return false;
        }
    }
    if (!Validate(&d, &why)) {
        *error = why;
        return false;
    }
    *disc = d;
    return true;
}

bool LoadState(const std::string &file, TDisc *disc, bool *exists, std::string *error) {
    std::string path = StatePath(file);
    std::error_code ec;
    *exists = fs::exists(path, ec);
    if (!*exists)
        return true;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        *error = "cannot read '" + path + "'";
        return false;
    }
    if (!ParseState(text.str(), disc, error)) {
        *error = "state file '" + path + "': " + *error;
        return false;
    }
    return true;
}

bool SaveState(const std::string &file, const TDisc &disc, std::string *error) {
    fs::path path = StatePath(file);
    fs::path temp = path;
    temp += ".tmp";
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << FormatState(disc);
        out.flush();
        if (!out) {
            *error = "cannot write '" + temp.string() + "'";
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        *error = "cannot rename '" + temp.string() + "': " + ec.message();
        return false;
    }
    return true;
}

void TSectorFile::Reset(const std::string &path, bool readOnly) {
    Stream.close();
    Path = path;
    ReadOnly = readOnly;
    Writable = false;
}

bool TSectorFile::Open(bool forWrite) {
    if (Stream.is_open() && (Writable || !forWrite))
        return true;
    Stream.close();
    std::error_code ec;
    if (forWrite) {
        fs::path p(Path);
        if (p.has_parent_path())
            fs::create_directories(p.parent_path(), ec);
        if (!fs::exists(p, ec))
            std::ofstream(p, std::ios::binary).close();
        Stream.open(Path, std::ios::in | std::ios::out | std::ios::binary);
        Writable = Stream.is_open();
        return Writable;
    }
    if (!fs::exists(Path, ec))
        return false;
    Stream.open(Path, std::ios::in | std::ios::binary);
    Writable = false;
    return Stream.is_open();
}

bool TSectorFile::Read(uint64_t lba, uint32_t blocks, uint8_t *out) {
    std::memset(out, 0, blocks * Block);
    if (!Open(false))
        return true; // no file yet: nothing was ever written
    Stream.clear();
    Stream.seekg(std::streamoff(lba * Block));
    Stream.read(reinterpret_cast<char *>(out), std::streamsize(blocks * Block));
    bool ok = !Stream.bad();
    Stream.clear();
    return ok;
}

bool TSectorFile::Write(uint64_t lba, uint32_t blocks, const uint8_t *data) {
    if (ReadOnly || !Open(true))
        return false;
    Stream.clear();
    Stream.seekp(std::streamoff(lba * Block));
    Stream.write(reinterpret_cast<const char *>(data), std::streamsize(blocks * Block));
    Stream.flush();
    return bool(Stream);
}

bool TSectorFile::Flush() {
    if (Stream.is_open())
        Stream.flush();
    return !Stream.is_open() || bool(Stream);
}

void TSectorFile::Erase() {
    Stream.close();
    Writable = false;
    std::error_code ec;
    if (!ReadOnly && fs::exists(Path, ec))
        fs::resize_file(Path, 0, ec);
}

} // namespace vdrive
