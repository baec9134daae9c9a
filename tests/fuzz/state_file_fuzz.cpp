// libFuzzer target: the virtual recorder's state file loader. Any bytes are read as the
// recorder reads FILE.state; a state it accepts must format back to text that loads to the
// same disc, attach, answer the commands that read the disc, take a write at its next
// writable address and the closing of the track and session, and leave a state file that
// loads again.
#include "state_drive.h"

#include "vdrive/disc_model.h"
#include "vdrive/state_text.h"
#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;
using vdrive::TDisc;
using vdrive::TMedium;

namespace {

[[noreturn]] void Broken(const char *rule, const std::string &detail) {
    std::fprintf(stderr, "broken rule: %s: %s\n", rule, detail.c_str());
    std::abort();
}

bool Parse(const std::string &text, TMedium m, TDisc *disc, std::string *error) {
    *disc = vdrive::NewDisc(m, vdrive::InfoOf(m).Capacity);
    return vdrive::ParseState(text, disc, error);
}

// The drive medium that takes the state, as a recorder with default options loads it.
bool Load(const std::string &text, TMedium *m, TDisc *disc) {
    std::string error;
    for (int i = 0; i <= int(TMedium::BDROM); ++i) {
        *m = TMedium(i);
        if (!vdrive::IsReadOnly(*m) && Parse(text, *m, disc, &error))
            return true;
    }
    return false;
}

TStateDrive &Drive() {
    static TStateDrive drive([] {
        std::error_code ec;
        fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("plivanto-state-fuzz-" + std::to_string(getpid()));
    }());
    return drive;
}

void ReadTheDisc(TStateDrive &d) {
    d.In({op::ReadCapacity, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
    d.In({op::GetConfiguration, 0, 0, 0, 0, 0, 0, 0x20, 0x00, 0}, 0x2000);
    const uint8_t tocs[][2] = {{0x00, 0}, {0x02, 0}, {0x00, 1}, {0x02, 2}};
    for (const auto &toc : tocs)
        d.In({op::ReadTocPmaAtip, toc[0], toc[1], 0, 0, 0, 1, 0x10, 0x00, 0}, 0x1000);
}

// Track information for every track; the last next writable address they give, else 0.
uint32_t ReadTracks(TStateDrive &d, uint32_t last) {
    uint32_t nwa = 0;
    for (uint32_t n = 1; n <= last; ++n)
        d.NextWritable(n, &nwa);
    return nwa;
}

void Exercise(TStateDrive &d, TMedium m) {
    d.None({op::TestUnitReady, 0, 0, 0, 0, 0});
    TStateReply info = d.DiscInfo();
    if (!info.Good || info.Data.size() < 12)
        Broken("a loaded disc answers READ DISC INFORMATION", vdrive::MediumName(m));
    uint32_t last = uint32_t(info.Data[11]) << 8 | info.Data[6];
    ReadTheDisc(d);
    const uint32_t nwa = ReadTracks(d, last);
    d.Write(nwa, std::max<uint32_t>(1, vdrive::InfoOf(m).Align));
    d.SyncCache();
    d.Close(1, uint16_t(last));
    d.Close(2, 0);
    d.DiscInfo();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    TMedium m;
    TDisc disc;
    if (!Load(text, &m, &disc))
        return 0;
    TDisc again;
    std::string error;
    const std::string formatted = vdrive::FormatState(disc);
    if (!Parse(formatted, m, &again, &error))
        Broken("a loaded state formats to text that loads", error + "\n" + formatted);
    if (!(again == disc))
        Broken("a loaded state formats to text that loads to the same disc", formatted);
    TStateDrive &d = Drive();
    if (!d.Insert(m, text, &error))
        Broken("a state the loader takes attaches", error);
    Exercise(d, m);
    const std::string saved = d.SavedState();
    if (!saved.empty() && !Parse(saved, m, &again, &error))
        Broken("the state the recorder saves loads again", error + "\n" + saved);
    d.Eject();
    return 0;
}
