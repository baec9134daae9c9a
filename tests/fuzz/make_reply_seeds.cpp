// Writes the seed corpus of the reply fuzz target into DIR: the virtual recorder's replies to
// every query, for every medium, blank and written, and for a drive without GET CONFIGURATION
// and a reader; and failed commands with sense data of the codes the recorder answers with,
// in fixed and descriptor format, whole and cut short.
//
//   make_reply_seeds DIR
#include "drive_query_set.h"
#include "reply_script.h"

#include "vdrive/vdrive.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Builds seeds by running queries against a virtual recorder and transcribing the calls it
// answers. DriveSeeds picks media and options; RecordVariant attaches one recorder, prepares its
// disc and saves one script per query and argument; SenseSeeds assembles scripts by hand, with no
// recorder. A script starts with the query's index in DriveQueries and its argument, one byte
// each, and goes on with replies in the form TReplyScript reads. The seeds therefore depend on the
// order of DriveQueries.
enum class TState { Blank, Closed, Open };

// Tag names both the scratch image and the seeds, so two variants with one tag would overwrite
// each other's files.
struct TVariant {
    const char *Medium;
    TState State;
    vdrive::TOptions Options;
    std::string Tag;
};

// The temporary stream closes at the end of the statement, so the file is complete when Save
// returns and a recorder can be attached to it.
void Save(const fs::path &file, const std::vector<uint8_t> &bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A track of 16 sectors, then the track and (unless left open) the session closed.
void Burn(TSCSIDevice &dev, bool open) {
    const uint8_t type = GetDiscType(dev);
    SetWriteParameters(dev, false, true, type, open);
    std::vector<uint8_t> data(16 * 2048, 0xA5);
    Write10(dev, 0, 16, data.data(), uint32_t(data.size()));
    SynchronizeCache(dev, false);
    // The cache is flushed before the track is closed, and track 1 is closed before its session.
    CloseTrackOrSession(dev, true, false, 1);
    if (!open)
        CloseTrackOrSession(dev, false, false, 0);
}

// The arguments worth a seed of their own for a query on this disc type.
std::vector<uint8_t> ArgumentsOf(const std::string &query, uint8_t type) {
    // The disc type goes into the upper five bits and a 2 or a 7 into the lower three: type 3
    // gives 26 and 31. A type above 31 would lose its high bits in the cast.
    if (query == "write-parameters")
        return {uint8_t(type << 3 | 2), uint8_t(type << 3 | 7)};
    if (query == "track-information")
        return {1, 2, 0xFF};
    if (query == "burn-checks")
        return {1, 0xFF};
    return {0};
}

// The device object is the host's side and the recorder the drive's; the installed callback joins
// them and copies replies into the script while recording is set. The callback refers to locals of
// this function, so it is usable only until the function returns.
void RecordVariant(const fs::path &out, const fs::path &work, const TVariant &v) {
    const fs::path disc = work / (v.Tag + ".img");
    // Read-only media are not burned, so their image has to exist before Attach: 64 sectors of
    // zeros, 131072 bytes.
    if (std::string(v.Medium).find("rom") != std::string::npos)
        Save(disc, std::vector<uint8_t>(64 * 2048, 0));
    const std::string spec = std::string("virtual:") + v.Medium + ":" + disc.string();
    const std::unique_ptr<TSCSIDevice> selected = NewSelectedDevice();
    auto recorder = vdrive::Attach(spec, nullptr, v.Options);
    if (!recorder) {
        std::fprintf(stderr, "cannot attach %s\n", spec.c_str());
        std::exit(1);
    }
    std::vector<uint8_t> script;
    // Off while the disc is burned and its type read: those commands reach the recorder but must
    // not end up in a seed.
    bool recording = false;
    InstallDrive([&](TTransportCall &call) {
        recorder->Execute(call);
        if (recording)
            AppendReply(call, script);
    });
    auto dev = std::make_unique<TSCSIDevice>(*selected);
    if (v.State != TState::Blank)
        Burn(*dev, v.State == TState::Open);
    // Read after the burn, so that the arguments fit the disc as the queries find it.
    const uint8_t type = GetDiscType(*dev);

    const auto &queries = DriveQueries();
    for (size_t q = 0; q < queries.size(); ++q)
        for (uint8_t arg : ArgumentsOf(queries[q].Name, type)) {
            // Each seed begins with a new header and a fresh copy of the selected device, so
            // nothing the host object learned from an earlier query shortens this script. The
            // recorder is not reset and keeps its state from query to query.
            script = {uint8_t(q), arg};
            *dev = *selected;
            recording = true;
            RunQuery(queries[q], *dev, arg);
            recording = false;
            char name[160];
            // For example track-information-cd-r-closed-255; the argument keeps seeds of the same
            // query apart.
            std::snprintf(name, sizeof name, "%s-%s-%u", queries[q].Name, v.Tag.c_str(),
                          unsigned(arg));
            Save(out / name, script);
        }
    vdrive::Forget(spec);
}

// The 11 writable media give three variants each and the 3 read-only ones just a blank one, 36 in
// all; the second loop adds 6. The medium dvd-rw-ro does not contain "rom" and so is burned like
// the other writable ones.
void DriveSeeds(const fs::path &out, const fs::path &work) {
    const char *media[] = {"cd-r",  "cd-rw",    "dvd-r",   "dvd-rw",  "dvd-rw-ro",
                           "dvd+r", "dvd+r-dl", "dvd+rw",  "dvd-ram", "bd-r",
                           "bd-re", "cd-rom",   "dvd-rom", "bd-rom"};
    vdrive::TOptions quick;
    quick.Throttle = false;
    quick.NotReadyMs = 0;
    quick.TrayOpenMs = 0;
    for (const char *m : media) {
        RecordVariant(out, work, {m, TState::Blank, quick, std::string(m) + "-blank"});
        if (std::string(m).find("rom") == std::string::npos) {
            RecordVariant(out, work, {m, TState::Closed, quick, std::string(m) + "-closed"});
            RecordVariant(out, work, {m, TState::Open, quick, std::string(m) + "-open"});
        }
    }
    for (const char *m : {"cd-rw", "dvd+rw", "bd-re"}) {
        vdrive::TOptions old = quick, reader = quick;
        old.HasGetConfiguration = false;
        reader.Writer = false;
        RecordVariant(out, work, {m, TState::Blank, old, std::string(m) + "-no-configuration"});
        RecordVariant(out, work, {m, TState::Blank, reader, std::string(m) + "-reader"});
    }
}

// One TEST UNIT READY answered CHECK CONDITION with these sense bytes.
std::vector<uint8_t> FailedWithSense(const std::vector<uint8_t> &sense) {
    const auto &queries = DriveQueries();
    // The index is looked up by name, so the seed follows its query when the list is reordered.
    size_t q = 0;
    while (std::string(queries[q].Name) != "sense-of-failure")
        ++q;
    // Header (index, argument 0), outcome 1 for CHECK CONDITION, sense length, sense bytes, then a
    // zero data count. Thirteen sense bytes make a script of 19. The length must stay below 33,
    // because the reader takes it modulo 33.
    std::vector<uint8_t> input = {uint8_t(q), 0, 1, uint8_t(sense.size())};
    input.insert(input.end(), sense.begin(), sense.end());
    input.insert(input.end(), {0, 0});
    return input;
}

void SenseSeeds(const fs::path &out) {
    const TSenseCode codes[] = {sense::NotReady,           sense::BecomingReady,
                                sense::FormatInProgress,   sense::LongWriteInProgress,
                                sense::MediumNotPresent,   sense::WriteError,
                                sense::LossOfStreaming,    sense::InvalidFieldInCdb,
                                sense::IncompatibleMedium, sense::EndOfUserArea,
                                sense::PowerOnReset,       sense::WriteProtected};
    int n = 0;
    for (TSenseCode c : codes) {
        // Taken before n is incremented, so it matches the number in the file names. Odd codes
        // carry the value 0x4000 in fixed format and response code 73h (deferred) in descriptor
        // format; even ones carry -1 and 72h (current).
        const bool odd = n % 2;
        const std::string number = std::to_string(n++);
        std::vector<uint8_t> fixed(FixedSenseLength);
        EncodeFixedSense(c, odd ? 0x4000 : -1, fixed.data());
        Save(out / ("sense-fixed-" + number), FailedWithSense(fixed));
        // Fixed format has the ASC at byte 12 and the ASCQ at byte 13, so a cut to 13 bytes keeps
        // the first and loses the second.
        fixed.resize(13);
        Save(out / ("sense-fixed-short-" + number), FailedWithSense(fixed));
        // Descriptor format: the header, then a sense key specific descriptor (02h).
        const std::vector<uint8_t> descriptor = {uint8_t(odd ? 0x73 : 0x72),
                                                 c.Key,
                                                 c.Asc,
                                                 c.Ascq,
                                                 0,
                                                 0,
                                                 0,
                                                 8,
                                                 0x02,
                                                 0x06,
                                                 0,
                                                 0,
                                                 0,
                                                 0x80,
                                                 0x40,
                                                 0x00};
        Save(out / ("sense-descriptor-" + number), FailedWithSense(descriptor));
    }
    // CHECK CONDITION with no sense at all: a sense length of 0 followed directly by the data
    // count.
    Save(out / "sense-none", FailedWithSense({}));
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_reply_seeds DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    // The process id keeps the scratch images of runs at the same time apart.
    const fs::path work =
        fs::temp_directory_path() / ("plivanto-seeds-" + std::to_string(getpid()));
    fs::create_directories(out);
    fs::create_directories(work);
    DriveSeeds(out, work);
    SenseSeeds(out);
    fs::remove_all(work);
    return 0;
}
