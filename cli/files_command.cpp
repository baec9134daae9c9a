// Data discs from files and folders: the options applied, the layout made ("PREPARING"),
// then the usual burn and read-back, or the image file written with a progress line.
#include "files_command.h"

#include "burn_command.h"
#include "component/speed_rules.h"
#include "digest_output.h"
#include "json_output.h"
#include "progress_display.h"
#include "verify_command.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

// The boot image setting takes only what a boot catalog entry can describe.
bool ApplyFileSystemSettings(TZavBurnerPro &burner, const TFilesSettings &s) {
    // These settings must reach the burner before PrepareFiles or PrepareAppend lays out the disc.
    burner.SetVolumeID(s.VolumeId);
    // The option is a negative one, so it is inverted here: without --no-joliet the Joliet names
    // are on.
    burner.SetJolietFileSystem(!s.NoJoliet);
    burner.SetISO9660v1999FS(s.Iso1999);
    burner.SetUDFBridge(s.Udf);
    burner.SetBootInfoTable(s.BootInfoTable);
    if (s.BootImage.empty())
        return true;
    burner.SetBootImage(s.BootImage);
    // The setter gives no result here, so the value is read back: one that differs from the
    // request counts as refused.
    if (burner.GetBootImage() == s.BootImage)
        return true;
    std::cerr << "plivanto-cli: --boot " << s.BootImage
              << ": a boot image is a file of 2048 bytes, or a floppy image of 1.2, 1.44 or "
                 "2.88 MB\n";
    return false;
}

// The counts arrive in bytes and the display takes sectors of 2048 bytes. The division rounds
// down: 5000 bytes show as 2 sectors.
TProgressSnapshot ImageSnapshot(int64_t done, int64_t total) {
    TProgressSnapshot s;
    s.StateLabel = " WRITING ";
    s.DoneSectors = done / 2048;
    s.TotalSectors = total / 2048;
    return s;
}

} // namespace

// Both commands pass through here before they burn or write. The settings come first, then the
// layout, then the messages; false means that the reason is already on stderr and the caller has
// only to return its exit code.
bool PrepareDataDisc(TZavBurnerPro &burner, const TFilesSettings &s) {
    if (!ApplyFileSystemSettings(burner, s))
        return false;
    TProgressDisplay progress;
    TProgressSnapshot preparing;
    preparing.StateLabel = " PREPARING ";
    preparing.ElapsedSeconds = 0;
    progress.Update(preparing);
    // Set before the call below, as it decides what happens when a new file has the name of one on
    // the disc.
    burner.SetReplaceFile(s.Replace);
    // The cast loses nothing for a value from --session, which AddAppendOptions limits to 0 to
    // 255.
    const bool ok =
        s.Append ? burner.PrepareAppend(s.Paths, uint8_t(s.Session)) : burner.PrepareFiles(s.Paths);
    // Ends the progress display before anything goes to stderr, on success and failure alike.
    progress.Finish();
    if (!ok)
        std::cerr << "plivanto-cli: " << burner.GetFilesError() << '\n';
    // The session to add to instead is an earlier one, which --session names.
    const uint16_t damaged = burner.GetImportedSession();
    if (ok && burner.GetUdfKept())
        std::cerr << "plivanto-cli: the disc has a UDF file system: it is written again with the "
                     "new files, as --udf does, so that UDF readers see them\n";
    // Advice is given only when an append failed over damaged files and an earlier session exists.
    // With session 3 damaged it names session 2; with session 1 damaged it would name 0, which
    // means the last session, so nothing is said.
    if (!ok && s.Append && burner.GetDamagedFiles().Count > 0 && damaged > 1)
        std::cerr << "plivanto-cli: to add to session " << damaged - 1
                  << ", give --append --session " << damaged - 1 << '\n';
    return ok;
}

// The options are bound to the fields of s by reference and filled during parsing, so s must
// outlive the parse.
void AddFileSystemOptions(CLI::App *command, TFilesSettings &s) {
    command->add_option("--volume-id", s.VolumeId,
                        "The disc's name (at most 32 characters; PLIVANTO when not given)");
    command->add_flag("--no-joliet", s.NoJoliet, "No Joliet names for Windows");
    command->add_flag("--iso9660-1999", s.Iso1999, "Add an ISO 9660:1999 tree of long names");
    command->add_flag("--udf", s.Udf, "Add a UDF file system over the same files");
    CLI::Option *boot = command->add_option("--boot", s.BootImage,
                                            "Make the disc bootable with this image (El Torito)");
    // needs(boot) makes the parser refuse the flag when --boot is absent, as there would be no
    // boot image to write the table into.
    command
        ->add_flag("--boot-info-table", s.BootInfoTable,
                   "Write the boot information table into the disc's copy of the boot image")
        ->needs(boot);
}

void AddAppendOptions(CLI::App *command, TFilesSettings &s) {
    CLI::Option *append = command->add_flag(
        "--append", s.Append,
        "Add to the disc's files: they stay, the new ones join them (a new session, or on a "
        "rewritable disc the one session grown in place)");
    // 0 is also the field's default, so leaving the option out means the last session. The range
    // keeps the later cast to uint8_t exact.
    command->add_option("--session", s.Session, "The session to add to: 1 the first, 0 the last")
        ->check(CLI::Range(0, 255))
        ->needs(append);
    command
        ->add_flag("--replace", s.Replace,
                   "A new file replaces one of the same name on the disc (else it is refused)")
        ->needs(append);
}

// Each step runs only when the one before it succeeded: layout, speed, burn, digest file,
// read-back. The first failure gives exit code 1.
int RunBurnFiles(TZavBurnerPro &burner, const TBurnOptions &burn, const TFilesSettings &files) {
    if (!PrepareDataDisc(burner, files))
        return 1;
    ApplyBurnSpeed(burner, burn.SpeedMultiple);
    if (!RunWriteJob(
            burner, [&] { return burner.BurnFiles(); }, "files", ""))
        return 1;
    // The disc's data has no file name: its volume's name as an image's ("PLIVANTO.iso").
    const std::string name = (files.VolumeId.empty() ? "PLIVANTO" : files.VolumeId) + ".iso";
    // Written before the read-back, so the digest file is there even when the verification then
    // fails.
    if (!burn.Sha256File.empty() &&
        !WriteSha256File(burn.Sha256File, burner.GetImageSha256(), name))
        return 1;
    if (!burn.Verify)
        return 0;
    // When verification was asked for, its exit code becomes that of the whole command.
    return RunVerifyJob(
        burner, [&] { return burner.VerifyFiles(); }, "");
}

int RunMkiso(TZavBurnerPro &burner, const std::string &output, const TFilesSettings &files) {
    if (!PrepareDataDisc(burner, files))
        return 1;
    TProgressDisplay progress;
    // Holds the last count the callback reported, for the closing message and the JSON result; it
    // stays 0 if no progress is reported.
    int64_t written = 0;
    const bool ok = burner.WriteFilesImage(output, [&](int64_t done, int64_t total) {
        written = done;
        progress.Update(ImageSnapshot(done, total));
    });
    // The display is closed before either the error or the success line is printed.
    progress.Finish();
    if (!ok) {
        std::cerr << "plivanto-cli: " << burner.GetFilesError() << '\n';
        return 1;
    }
    std::cout << "Image written: " << output << " (" << written << " bytes)\n";
    JsonResult()["image_bytes"] = written;
    return 0;
}
