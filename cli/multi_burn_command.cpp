// The burns to several drives: one component per drive, pumped together, with a progress
// line per drive and one outcome per drive.
#include "multi_burn_command.h"

#include "component/multi_burn.h"
#include "component/speed_rules.h"
#include "digest_output.h"
#include "drive_choice.h"
#include "error_notes.h"
#include "interrupt.h"
#include "json_output.h"
#include "multi_progress.h"
#include "progress_display.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace {
// Burns one image or one set of files to several drives at once and, when asked, reads the discs
// back. RunMultiBurn opens all the drives first, then Burn starts the jobs and RunJobs pumps the
// components in one loop until their callbacks have marked each run as done. Verify goes through
// the same loop with the discs that were written. The runs vector carries the outcomes from step
// to step into the table, the JSON list and the exit code; the callbacks point into it, so it must
// not grow once Burn has begun.
constexpr int ExitUsage = 2;

// One drive's component and what became of it. Failed speaks of the burn alone; a failed read-back
// is held in Verified, so that the table can show the two apart. Done belongs to the phase in
// progress and is set anew for the verify.
struct TDriveRun {
    std::string Name;
    std::unique_ptr<TZavBurnerPro> Burner;
    bool Done = false;
    bool Failed = false;
    std::string Error;
    TSenseCode Sense{};
    TBurnFigures Figures;
    std::optional<bool> Verified; // empty: not read back
    std::string DiscSha256;
};

// A drive's failure on stderr; the first one is the result's error with --json.
void ReportFailure(const std::string &line) {
    std::cerr << line << '\n';
    SetJsonError(line);
}

// Each disc read back at its own family's 1x.
TProgressSnapshot DiscVerifySnapshot(TZavBurnerPro &burner) {
    return VerifySnapshot(burner, SpeedUnit(burner.GetStoredDiscType()));
}

// A drive whose job has ended while others run: how it ended, with what it wrote.
TProgressSnapshot EndedSnapshot(const TDriveRun &run, TZavBurnerPro &burner) {
    TProgressSnapshot s;
    // A disc that was written but did not compare equal also ends as failed; a run not yet read
    // back is judged by its burn.
    s.StateLabel = run.Failed || (run.Verified && !*run.Verified) ? " FAILED " : " DONE ";
    s.Transfer = false;
    s.DoneSectors = burner.GetWrittenSectors();
    s.TotalSectors = burner.GetTotalSectors();
    return s;
}

// Pumps every drive's messages until each running job has ended.
void RunJobs(std::vector<TDriveRun> &runs, TProgressSnapshot (*snapshot)(TZavBurnerPro &)) {
    std::vector<std::string> names;
    for (const TDriveRun &run : runs)
        names.push_back(run.Name);
    TMultiProgressDisplay progress(names);
    for (;;) {
        // The pause keeps the loop from taking a whole processor while it polls the components,
        // about 50 times a second at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bool all = true;
        std::vector<TProgressSnapshot> snapshots;
        for (TDriveRun &run : runs) {
            run.Burner->ProcessMessages();
            // Done is read after the messages were pumped, so a job that ends in this pass counts
            // at once. Drives that have finished are still pumped while others run.
            all = all && run.Done;
            snapshots.push_back(run.Done ? EndedSnapshot(run, *run.Burner) : snapshot(*run.Burner));
        }
        if (all)
            return;
        progress.Update(snapshots);
    }
}

// Opens every drive with the burn settings; the exit code of the first that fails.
int OpenDrives(std::vector<TDriveRun> &runs, const std::vector<std::string> &drives,
               TBurnSettings &settings, int &owner) {
    // TInterruptGuard takes no more burners than this; a drive beyond the limit would burn without
    // a Ctrl-C being able to abort it.
    if (drives.size() > TInterruptGuard::MaxBurners) {
        std::cerr << "plivanto-cli: at most " << TInterruptGuard::MaxBurners << " drives\n";
        return ExitUsage;
    }
    // Stops at the first drive that does not open, before anything is written to the others. Those
    // already opened stay in runs and are released when the caller returns.
    for (const std::string &spec : drives) {
        TDriveRun run;
        run.Name = spec;
        run.Burner = std::make_unique<TZavBurnerPro>(&owner);
        TDriveChoice choice = OpenDrive(*run.Burner, spec);
        if (choice.Result != TOpenResult::Ok) {
            std::cerr << "plivanto-cli: " << choice.Error << '\n';
            return choice.Result == TOpenResult::BadUsage ? ExitUsage : 1;
        }
        ApplyBurnSettings(*run.Burner, settings);
        ApplyBurnSpeed(*run.Burner, settings.Options.SpeedMultiple);
        runs.push_back(std::move(run));
    }
    return 0;
}

void Burn(std::vector<TDriveRun> &runs, const TBurnSettings &settings,
          const TFilesSettings *files) {
    std::vector<TZavBurnerPro *> burners;
    for (TDriveRun &run : runs) {
        burners.push_back(run.Burner.get());
        // The address stays valid because the vector was filled in OpenDrives and is not resized
        // afterwards.
        TDriveRun *self = &run;
        run.Burner->OnWriteDone = [self](void *, uint8_t, bool failed) {
            self->Done = true;
            self->Failed = failed;
        };
    }
    const std::string what = files ? "files" : "ISO image";
    // In force before the first job starts and until this function returns, so a press aborts the
    // jobs of all the drives.
    TInterruptGuard interrupt(burners);
    TMultiBurn multi(burners);
    std::cout << "Writing " << what << " to " << runs.size() << " drives ... " << std::endl;
    // The files were prepared on the first run's burner, which is why that one is handed over
    // here.
    if (files)
        multi.BurnFiles(*burners.front());
    else
        multi.BurnISOImage(settings.Options.Image);
    // What the program found out about an image that cannot be opened, as for one drive.
    const std::string openNote = files ? "" : ImageOpenNote(settings.Options.Image);
    // A job that did not start is marked done at once; without that RunJobs would wait for it
    // without end. The other drives go on with their burns.
    for (size_t i = 0; i < runs.size(); ++i)
        if (!multi.Started(i)) {
            runs[i].Done = runs[i].Failed = true;
            runs[i].Error = multi.StartError(i) + (openNote.empty() ? "" : " (" + openNote + ")");
            ReportFailure(runs[i].Name + ": Write " + what + " failed: " + runs[i].Error);
        }
    RunJobs(runs, WriteSnapshot);
    for (TDriveRun &run : runs) {
        // The run's place in the vector is its index in multi, as burners was filled in the same
        // order. Runs that did not start already had their failure reported above.
        if (!multi.Started(&run - runs.data()))
            continue;
        run.Figures = run.Burner->GetBurnFigures();
        if (!run.Failed) {
            std::cout << run.Name << ": Write done.\n";
            continue;
        }
        run.Error = run.Burner->GetErrorText();
        run.Sense = run.Burner->GetFailedSense();
        ReportFailure(run.Name + ": Write done with error (" + run.Error + ").");
        // A failure on the computer's side is explained first; the drive's sense text is printed
        // only when there is no such note.
        if (std::string note = HostFailureNote(*run.Burner, true); !note.empty())
            PrintNote(note);
        else if (std::string sense = run.Burner->GetFailedSenseText(); !sense.empty())
            std::cerr << run.Name << ": " << sense << '\n';
    }
}

// Reads back every disc that was written, all at once.
void Verify(std::vector<TDriveRun> &runs, const std::string &image) {
    std::vector<TZavBurnerPro *> burners;
    // Discs whose burn failed are left out, and with none remaining there is nothing to read back.
    for (TDriveRun &run : runs)
        if (!run.Failed)
            burners.push_back(run.Burner.get());
    if (burners.empty())
        return;
    // A new guard starts the count of presses again, so one made during the burn does not bring
    // the verify closer to the press that quits.
    TInterruptGuard interrupt(burners);
    std::cout << "Verifying discs ..." << std::endl;
    for (TDriveRun &run : runs) {
        // Done is still true from the burn and must be reset before the verify starts, or RunJobs
        // would return at once. For a failed burn it stays true, so the loop does not wait for
        // that drive.
        run.Done = run.Failed;
        if (run.Failed)
            continue;
        TDriveRun *self = &run;
        run.Burner->OnVerifyDone = [self](void *, uint8_t, int, bool failed) {
            self->Done = true;
            self->Verified = !failed;
        };
        // An empty image name means that files were burned, so the disc is compared with those
        // instead.
        const bool started =
            image.empty() ? run.Burner->VerifyFiles() : run.Burner->VerifyDisc(image);
        // A verify that did not start counts as a failed one, and being done it does not hold up
        // the loop.
        if (!started)
            run.Done = true, run.Verified = false;
    }
    RunJobs(runs, DiscVerifySnapshot);
    for (TDriveRun &run : runs) {
        // Empty for the drives that were left out, whose burn error must stay as it is. With three
        // drives of which the second failed, the first and third are reported here.
        if (!run.Verified)
            continue;
        // Kept for a disc that compared wrong as well, so that its digest can be looked at in the
        // table.
        run.DiscSha256 = run.Burner->GetDiscSha256();
        if (*run.Verified) {
            std::cout << run.Name << ": Verifying done, all files okay.\n";
            continue;
        }
        run.Error = run.Burner->GetErrorText();
        ReportFailure(run.Name + ": Verifying done with error (" + run.Error + ").");
    }
}

// A disc that was not read back counts as good when its burn was.
bool Succeeded(const TDriveRun &run) { return !run.Failed && run.Verified.value_or(true); }

std::string AverageSpeed(const TDriveRun &run) {
    // Without a measured time there is no average to give; DriveJson puts null in the same case.
    if (run.Figures.Seconds <= 0)
        return "-";
    return FormatSpeed(run.Figures.BytesPerSecond(), SpeedUnit(run.Burner->GetStoredDiscType()));
}

std::string VerifyText(const TDriveRun &run) {
    return !run.Verified ? "-" : *run.Verified ? "ok" : "failed";
}

// The table: drive, outcome, average speed, minimum buffer fill, verify, disc digest.
void PrintTable(const std::vector<TDriveRun> &runs) {
    // The least width is that of the heading "Drive". With drives named 0 and /dev/sr0 the column
    // becomes 8 wide.
    size_t width = 5;
    for (const TDriveRun &run : runs)
        width = std::max(width, run.Name.size());
    auto row = [&](const std::string &drive, const std::string &outcome, const std::string &speed,
                   const std::string &buffer, const std::string &verify,
                   const std::string &digest) {
        std::cout << std::left << std::setw(int(width)) << drive << "  " << std::setw(7) << outcome
                  << "  " << std::setw(24) << speed << "  " << std::setw(10) << buffer << "  "
                  << std::setw(6) << verify << "  " << digest << '\n';
    };
    row("Drive", "Outcome", "Average speed", "Min buffer", "Verify", "SHA-256 read from the disc");
    for (const TDriveRun &run : runs)
        row(run.Name, Succeeded(run) ? "done" : "failed", AverageSpeed(run),
            run.Figures.MinBufferFill >= 0 ? std::to_string(run.Figures.MinBufferFill) + "%" : "-",
            VerifyText(run), run.DiscSha256.empty() ? "-" : run.DiscSha256);
}

// What has no value is null, so that a script finds the same fields for each drive. The sense is
// null when key and asc are both 0, and the speed is in units of 1024 bytes: 1536000 bytes a
// second give 1500.
TJson DriveJson(const TDriveRun &run) {
    const TBurnFigures &f = run.Figures;
    return {{"drive", run.Name},
            {"ok", Succeeded(run)},
            {"error", Succeeded(run) ? TJson() : TJson(run.Error)},
            {"sense",
             run.Sense.Key == 0 && run.Sense.Asc == 0
                 ? TJson()
                 : TJson{{"key", run.Sense.Key}, {"asc", run.Sense.Asc}, {"ascq", run.Sense.Ascq}}},
            {"average_speed_kbs",
             f.Seconds > 0 ? TJson(std::lround(f.BytesPerSecond() / 1024)) : TJson()},
            {"min_buffer_fill", f.MinBufferFill >= 0 ? TJson(f.MinBufferFill) : TJson()},
            {"verify", !run.Verified ? TJson() : TJson(*run.Verified ? "ok" : "failed")},
            {"disc_sha256", run.DiscSha256.empty() ? TJson() : TJson(run.DiscSha256)}};
}

// The image's digest, from a drive that read it all, and its file when asked.
bool ReportImageDigest(std::vector<TDriveRun> &runs, const TBurnSettings &settings,
                       const std::string &name) {
    // The drives were given the same data, so the first good one that has a digest speaks for all
    // and the file is written once. False means that this file could not be written.
    for (TDriveRun &run : runs)
        if (!run.Failed && !run.Burner->GetImageSha256().empty()) {
            PrintImageDigest(*run.Burner);
            return settings.Options.Sha256File.empty() ||
                   WriteSha256File(settings.Options.Sha256File, run.Burner->GetImageSha256(), name);
        }
    return true;
}
} // namespace

int RunMultiBurn(const std::vector<std::string> &drives, TBurnSettings &settings,
                 const TFilesSettings *files) {
    // Refused before a drive is opened, so bad usage leaves the drives untouched.
    if (files && files->Append) {
        std::cerr << "plivanto-cli: --append takes one drive: each disc has its own files\n";
        return ExitUsage;
    }
    // Declared before runs, so that it outlives the burners that are given its address.
    int owner = 0;
    std::vector<TDriveRun> runs;
    if (int code = OpenDrives(runs, drives, settings, owner); code != 0)
        return code;
    // Prepared once, on the first burner, from which Burn then takes the files for all the drives.
    if (files && !PrepareDataDisc(*runs.front().Burner, *files))
        return 1;
    Burn(runs, settings, files);
    // The name that stands beside the digest in its file. Burned files have no image, so the
    // volume name serves: without one it is PLIVANTO.iso.
    const std::string name = files
                                 ? (files->VolumeId.empty() ? "PLIVANTO" : files->VolumeId) + ".iso"
                                 : settings.Options.Image;
    // A digest file that cannot be written makes the exit code 1 even when all the discs are good,
    // but the verify and the table still follow.
    bool ok = ReportImageDigest(runs, settings, name);
    // Verified is still empty for all runs at this point, so this asks whether at least one burn
    // went through.
    if (settings.TestWrite && std::any_of(runs.begin(), runs.end(), Succeeded))
        std::cout << "Test write: nothing was recorded on the discs.\n";
    if (settings.Options.Verify)
        Verify(runs, files ? std::string() : settings.Options.Image);
    PrintTable(runs);
    TJson list = TJson::array();
    // One bad disc is enough for exit code 1; the list tells which ones were good.
    for (const TDriveRun &run : runs) {
        list.push_back(DriveJson(run));
        ok = ok && Succeeded(run);
    }
    // FinishJson merges this into the final result object; without --json it goes unused.
    JsonResult()["drives"] = list;
    return ok ? 0 : 1;
}
