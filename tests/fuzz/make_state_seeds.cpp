// Writes the seed corpus of the state file fuzz target into DIR: the state file the virtual
// recorder keeps for each writable medium blank, written (a track of one write unit), written
// with unreadable sectors, and closed (that track and its session closed).
//
//   make_state_seeds DIR
#include "state_drive.h"

#include "vdrive/disc_model.h"
#include "vdrive/media.h"
#include "vdrive/state_text.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;
using vdrive::TMedium;

namespace {

void Save(const fs::path &file, const std::string &text) {
    std::ofstream(file, std::ios::binary) << text;
}

void Record(TStateDrive &d, TMedium m, const fs::path &out) {
    const std::string name = vdrive::MediumName(m);
    Save(out / (name + "-blank"),
         vdrive::FormatState(vdrive::NewDisc(m, vdrive::InfoOf(m).Capacity)));
    std::string error;
    if (!d.Insert(m, "", &error)) {
        std::fprintf(stderr, "cannot attach a %s: %s\n", name.c_str(), error.c_str());
        std::exit(1);
    }
    d.None({0, 0, 0, 0, 0, 0});
    uint32_t nwa = 0;
    d.NextWritable(1, &nwa);
    d.Write(nwa, std::max<uint32_t>(1, vdrive::InfoOf(m).Align));
    d.SyncCache();
    Save(out / (name + "-written"), d.SavedState());
    Save(out / (name + "-damaged"), d.SavedState() + "unreadable 0 1\nunreadable 2 3\n");
    d.Close(1, 1);
    d.Close(2, 0);
    Save(out / (name + "-closed"), d.SavedState());
    d.Eject();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_state_seeds DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    TStateDrive drive(fs::temp_directory_path() /
                      ("plivanto-state-seeds-" + std::to_string(getpid())));
    for (int i = 0; i <= int(TMedium::BDROM); ++i)
        if (!vdrive::IsReadOnly(TMedium(i)))
            Record(drive, TMedium(i), out);
    return 0;
}
