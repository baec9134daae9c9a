// The recorder's disc on the host: loading it, following what other recorders do to it,
// holding it while this one changes it, and saving it.
#include "vdrive/drive.h"
#include "vdrive/state_directory.h"
#include "vdrive/state_text.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace vdrive {

bool TDrive::Load(TMedium m, std::string *error) {
    Named = m;
    std::error_code ec;
    auto status = fs::status(File, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        *error = "disc file '" + File +
                 "' is not a regular file (a virtual disc is kept in a regular file, or in none "
                 "until it is written)";
        return false;
    }
    bool readOnly = IsReadOnly(m);
    MakesFolder = fs::path(File).parent_path() == DefaultDiscFolder();
    if (!readOnly && !FoldersExist(File, MakesFolder, error))
        return false;
    Sectors.Reset(File, readOnly);
    if (readOnly) {
        auto size = fs::file_size(File, ec);
        if (ec || !std::ifstream(File, std::ios::binary)) {
            std::string why = ec ? ec.message() : "cannot be read";
            *error = "cannot open ISO image '" + File + "': " + why;
            return false;
        }
        Disc = NewDisc(m, uint32_t((size + 2047) / 2048));
    } else if (!ReadDisc(error)) {
        return false;
    }
    WritePage = DefaultWritePage(Disc.Kind);
    ResetSpeeds();
    return true;
}

bool TDrive::ReadDisc(std::string *error) {
    TStateStamp stamp = StampOf(File);
    uint32_t capacity = Options.CapacitySectors ? Options.CapacitySectors : InfoOf(Named).Capacity;
    TDisc disc = NewDisc(Named, capacity);
    std::string text;
    bool exists = false;
    if (!ReadState(File, &text, &exists, error))
        return false;
    if (exists && !ParseState(text, &disc, error)) {
        *error = "state file '" + StatePath(File) + "': " + *error;
        return false;
    }
    std::error_code ec;
    const uintmax_t bytes = fs::file_size(File, ec);
    if (!exists && !InfoOf(Named).Sequential)
        disc.Written = bytes > 0 && !ec;
    if (!ec)
        TakeUnsavedWrites(disc, bytes / 2048);
    Disc = disc;
    StateText = text;
    Stamp = stamp;
    return true;
}

void TDrive::Refresh(bool always) {
    if (IsReadOnly(Named) || (Holding && !always))
        return;
    TStateStamp stamp = StampOf(File);
    if (!always && stamp == Stamp)
        return;
    std::string text, error;
    bool exists = false;
    if (ReadState(File, &text, &exists, &error) && text == StateText) {
        Stamp = stamp;
        return;
    }
    TMedium kind = Disc.Kind;
    if (!ReadDisc(&error)) {
        LastError = error; // the disc stays as this recorder last knew it
        return;
    }
    if (Disc.Kind != kind)
        WritePage = DefaultWritePage(Disc.Kind);
    Simulated.reset();
    Sectors.Reset(File, false);
    SavedCount = ChangeCount;
}

bool TDrive::HoldDisc() {
    if (Holding)
        return true;
    std::error_code ec;
    if (MakesFolder)
        fs::create_directories(fs::path(File).parent_path(), ec); // a failure fails the writes
    if (!IsReadOnly(Named) && DiscLock.Take(File) == TDiscLock::TResult::Busy)
        return false;
    Holding = true;
    SavedSinceHeld = false;
    Refresh(true);
    return true;
}

void TDrive::ReleaseDisc() {
    if (!Holding)
        return;
    Save();
    {
        std::lock_guard<std::mutex> saving(SaveLock);
        ++SaveEpoch; // a background snapshot taken while holding is no longer this one's to save
    }
    if (DiscLock.Release())
        Sectors.Reset(File, false); // its stream held the file that is gone
    Holding = false;
}

void TDrive::Changed(bool saveNow) {
    if (IsReadOnly(Disc.Kind))
        return;
    ++ChangeCount;
    // The first change since the disc was taken is saved at once, so a state that cannot be
    // saved fails the first WRITE of a job.
    if (saveNow || !SavedSinceHeld)
        SavedSinceHeld = Save();
    else if (Clock::now() - SavedAt >= std::chrono::seconds(1)) {
        SaveWanted = true;
        SavedAt = Clock::now(); // asked for: the WRITEs until it is done do not ask again
    }
}

bool TDrive::Save() {
    if (!Dirty())
        return true;
    if (!Holding)
        return false;
    TStateSnapshot s{FormatState(Disc), ChangeCount, 0};
    {
        std::lock_guard<std::mutex> saving(SaveLock);
        s.Epoch = SaveEpoch;
        if (!WriteSnapshot(s, &LastError, &SaveErrno)) {
            SaveFailed = true;
            return false;
        }
    }
    NoteSaved(s);
    return true;
}

bool TDrive::TakeSnapshot(TStateSnapshot *s) {
    if (!Dirty() || !Holding)
        return false;
    *s = {FormatState(Disc), ChangeCount, SaveEpoch};
    return true;
}

bool TDrive::WriteSnapshot(const TStateSnapshot &s, std::string *error, int *errorNumber) {
    if (s.Count <= WrittenCount || s.Epoch != SaveEpoch)
        return true;
    if (!SaveState(File, s.Text, error, errorNumber))
        return false;
    WrittenCount = s.Count;
    return true;
}

void TDrive::NoteSaved(const TStateSnapshot &s) {
    if (s.Count <= SavedCount)
        return;
    SavedCount = s.Count;
    StateText = s.Text;
    Stamp = StampOf(File);
    SavedAt = Clock::now();
}

} // namespace vdrive
