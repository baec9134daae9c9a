// plivanto-cli: the burner's command-line front end. Results go to stdout (with --json as
// JSON lines); errors and the command trace to stderr. Exit codes: 0 success, 1 failure, 2
// bad usage.
#include "burn_command.h"
#include "burn_options.h"
#include "close_command.h"
#include "drive_choice.h"
#include "erase_command.h"
#include "files_command.h"
#include "info_command.h"
#include "interrupt.h"
#include "json_output.h"
#include "ls_command.h"
#include "multi_burn_command.h"
#include "read_command.h"
#include "system_code_page.h"
#include "verify_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <plivanto_version.h>

#include <cstdio>
#include <iostream>
#include <memory>

namespace {
// Parses the command line, opens the drive a command needs and hands the work to that command's
// Run function, whose result becomes the exit code. The parser fills settings that live in main,
// and once it is done one chain of parsed() tests picks the command. The ways out of main pass
// through FinishJson, so that a --json run ends with its result object whether it failed in
// parsing, in opening a drive or in the job. Several --drive options lead to RunMultiBurn, which
// makes burners of its own; otherwise a single burner serves the command.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

void TraceToStderr(const char *line) { std::fprintf(stderr, "%s\n", line); }

// Bad usage gives 2 and any other failure to open gives 1, so a script can tell a wrong --drive
// from a drive that did not open.
int Report(const TDriveChoice &choice) {
    std::cerr << "plivanto-cli: " << choice.Error << '\n';
    return choice.Result == TOpenResult::BadUsage ? ExitUsage : ExitFailure;
}

// The erase is given Quick alone. Full is there so that the default can be spelled out and a line
// with both flags is refused.
struct TEraseSettings {
    bool Quick = false;
    bool Full = false;
};

void AddEraseOptions(CLI::App *erase, TEraseSettings &s) {
    auto *quick = erase->add_flag("--quick", s.Quick, "The short form: the disc's start only");
    auto *full = erase->add_flag("--full", s.Full, "The whole disc (the default)");
    quick->excludes(full);
}

// The range is what RunLs relies on when it narrows the session number to eight bits.
void AddLsOptions(CLI::App *ls, TLsOptions &s) {
    ls->add_option("--session", s.Session, "The session: 1 for the first, 0 for the last")
        ->check(CLI::Range(0, 255));
    ls->add_option("--path", s.Path, "The directory to list, as \\DIR\\SUB");
}

void AddVerifyDigestOptions(CLI::App *verify, TVerifyOptions &s) {
    verify->add_option("--sha256", s.Sha256File,
                       "Write the SHA-256 read from the disc to this file, as sha256sum writes it");
    CLI::Option *expect = verify->add_option(
        "--expect", s.Expect,
        "Compare the disc's SHA-256 with this one (or a sha256sum file's first line)");
    // A size makes sense only beside --expect, so the parser refuses --size without it, as it
    // refuses zero and negative sizes.
    verify
        ->add_option("--size", s.Size,
                     "With --expect and no image: the bytes to read (default: the ISO 9660 "
                     "volume's size, else the last session's)")
        ->check(CLI::PositiveNumber)
        ->needs(expect);
}

int ListDrives(TZavBurnerPro &burner, const std::string &spec) {
    // Without a --drive the system is scanned; with one, that drive alone is opened, which also
    // lets a virtual drive be listed.
    TDriveChoice choice = spec.empty() ? ScanDrives(burner) : OpenDrive(burner, spec);
    if (choice.Result != TOpenResult::Ok)
        return Report(choice);
    // Finding no drive is not a failure: the note goes to stderr, the listing still follows and
    // the code stays 0.
    if (burner.GetDeviceCount() == 0)
        std::cerr << "plivanto-cli: " << NoDriveFound() << '\n';
    if (JsonMode())
        EmitJson(DrivesJson(burner));
    else
        PrintDrives(burner, std::cout);
    return 0;
}

// --json decides where the parser's own complaints go, so it is looked for before parsing;
// nothing after "--" is an option.
bool AsksForJson(int argc, char **argv) {
    // In `burn -- --json` the last word is an image name, so the search ends at "--" and the
    // output stays plain.
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--")
            return false;
        if (word == "--json")
            return true;
    }
    return false;
}

// The first word that is neither an option of the program nor the value of --drive, which
// is the only one of them that takes a value.
std::string CommandWord(int argc, char **argv) {
    // In `--drive 1 burn x.iso` the value 1 is stepped over and "burn" is returned. The form
    // --drive=1 is one word that starts with a dash, so it is passed by without skipping the word
    // after it.
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--drive")
            ++i;
        else if (!word.empty() && word[0] != '-')
            return word;
    }
    return "";
}

// When the command word names no command, the parser's own complaint ("a subcommand is
// required", "not expected") does not say so: one line that does. False when it is known.
bool ReportUnknownCommand(const CLI::App &app, const std::string &word) {
    std::string names;
    // The empty filter yields all the commands there are; get_subcommands without an argument, as
    // main calls it, yields those that were parsed.
    for (const CLI::App *command : app.get_subcommands({})) {
        if (command->get_name() == word)
            return false;
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    std::cerr << "plivanto-cli: unknown command '" << word << "' (one of " << names
              << "); see plivanto-cli --help\n";
    return true;
}
} // namespace

int main(int argc, char **argv) {
    UseSystemCodePage();
    IgnoreBrokenPipes();
    IgnoreFileSizeSignal();
    // Done before the parser exists, so that its complaints already pass through the buffer from
    // which FinishJson takes the error text.
    if (AsksForJson(argc, argv))
        StartJsonMode();
    CLI::App app{"Plivanto: write ISO images to CD, DVD and Blu-ray recorders", "plivanto-cli"};
    // Exactly one command is required, which is why front() on the parsed commands is valid
    // further down and why at most one branch of the chain runs.
    app.require_subcommand(1);
    app.set_version_flag("--version", "plivanto-cli " PLIVANTO_VERSION,
                         "Print the version and exit");
    // The program's options are taken after a command's words too (burn IMAGE --drive 1).
    app.fallthrough();
    std::vector<std::string> driveSpecs;
    bool trace = false, json = false;
    // One value per --drive: a vector option would otherwise go on taking words, and `burn --drive
    // 0 x.iso` would lose its image to the drive list.
    app.add_option("--drive", driveSpecs,
                   "Drive: an index from `drives`, a device path such as /dev/sr0, or "
                   "virtual:MEDIUM:FILE; burn and burn-files take several, one per --drive")
        ->allow_extra_args(false);
    app.add_flag("--trace", trace, "Print every command sent to the drive on stderr");
    app.add_flag("--json", json,
                 "Print JSON lines on stdout: progress, the command's data, and the outcome last");
    // The commands are added after fallthrough is set, as each takes that setting over from the
    // program when it is created.
    CLI::App *drives = app.add_subcommand("drives", "List the drives");
    CLI::App *info = app.add_subcommand("info", "Show the drive and its disc");
    CLI::App *speeds = app.add_subcommand("speeds", "List the write speeds the drive takes");
    CLI::App *eject = app.add_subcommand("eject", "Eject the disc");
    CLI::App *burn = app.add_subcommand("burn", "Write an ISO image to the disc");
    // The parser keeps references to these settings and writes to them during parse, so they must
    // stay alive and in place until then.
    TBurnSettings settings;
    burn->add_option("image", settings.Options.Image, "The ISO image to write")->required();
    AddBurnOptions(burn, settings);
    CLI::App *burnFiles = app.add_subcommand(
        "burn-files", "Write files and folders to the disc (PATH, or DEST=PATH to place it)");
    TBurnSettings filesBurn;
    // Shared by burn-files and mkiso, which take the same paths and file system options; one run
    // parses just one of the two.
    TFilesSettings files;
    burnFiles->add_option("paths", files.Paths, "The files and folders")->required();
    AddBurnOptions(burnFiles, filesBurn);
    AddFileSystemOptions(burnFiles, files);
    AddAppendOptions(burnFiles, files);
    CLI::App *mkiso =
        app.add_subcommand("mkiso", "Write files and folders to an ISO image file (no drive)");
    std::string mkisoOutput;
    mkiso->add_option("output", mkisoOutput, "The image file to write")->required();
    mkiso->add_option("paths", files.Paths, "The files and folders")->required();
    AddFileSystemOptions(mkiso, files);
    CLI::App *erase = app.add_subcommand("erase", "Erase a rewritable disc");
    TEraseSettings eraseSettings;
    AddEraseOptions(erase, eraseSettings);
    CLI::App *verify = app.add_subcommand("verify", "Read the disc back and compare it");
    TVerifyOptions verifyOptions;
    verify->add_option("image", verifyOptions.Image, "The ISO image to compare the disc with");
    AddVerifyDigestOptions(verify, verifyOptions);
    CLI::App *ls = app.add_subcommand("ls", "List the files of a session on the disc");
    TLsOptions lsOptions;
    AddLsOptions(ls, lsOptions);
    CLI::App *read = app.add_subcommand("read", "Read the disc into an image file");
    TReadSettings readSettings;
    AddReadOptions(read, readSettings);
    CLI::App *close = app.add_subcommand(
        "close", "Close the session a stopped burn left incomplete, as the burn would have");
    bool finalizeOnClose = false;
    close->add_flag("--finalize", finalizeOnClose,
                    "Close the disc too, so that nothing can be added to it");

    // With --json stdout holds JSON alone: help goes to stderr.
    std::ostream &helpOut = JsonMode() ? std::cerr : std::cout;
    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must come first, or asking for help would end as bad usage.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return FinishJson("", app.exit(e, helpOut, std::cerr));
    } catch (const CLI::CallForAllHelp &e) {
        return FinishJson("", app.exit(e, helpOut, std::cerr));
    } catch (const CLI::CallForVersion &e) {
        return FinishJson("", app.exit(e, helpOut, std::cerr));
    } catch (const CLI::ParseError &e) {
        // Three cases: with no command word or a known one, the parser's own message is printed;
        // with an unknown one, ReportUnknownCommand has already printed a better line and the
        // parser's is left out. The result names the command only when it is known.
        std::string word = CommandWord(argc, argv);
        const bool known = !word.empty() && !ReportUnknownCommand(app, word);
        if (word.empty() || known)
            app.exit(e);
        return FinishJson(known ? word : "", ExitUsage);
    }
    // Set before a burner is made, so that commands sent while a drive is being opened can be
    // traced too.
    if (trace)
        TZavBurnerPro::SetTraceSink(TraceToStderr);

    const std::string driveSpec = driveSpecs.empty() ? "" : driveSpecs.front();
    const std::string command = app.get_subcommands().front()->get_name();
    // Returns in each case, so the code below deals with one drive at most. The null in the first
    // call says that an image is burned, not files.
    if (driveSpecs.size() > 1) {
        if (burn->parsed())
            return FinishJson(command, RunMultiBurn(driveSpecs, settings, nullptr));
        if (burnFiles->parsed())
            return FinishJson(command, RunMultiBurn(driveSpecs, filesBurn, &files));
        std::cerr << "plivanto-cli: only burn and burn-files take several --drive\n";
        return FinishJson(command, ExitUsage);
    }
    // Declared before the burner that is given its address, so it is destroyed after it.
    int owner = 0;
    auto burner = std::make_unique<TZavBurnerPro>(&owner);
    // These two commands come before OpenDrive: drives does its own scan or opening, and mkiso
    // needs no drive at all.
    if (drives->parsed())
        return FinishJson(command, ListDrives(*burner, driveSpec));
    if (mkiso->parsed())
        return FinishJson(command, RunMkiso(*burner, mkisoOutput, files));
    TDriveChoice choice = OpenDrive(*burner, driveSpec);
    if (choice.Result != TOpenResult::Ok)
        return FinishJson(command, Report(choice));
    // Stays 0 for info, speeds and eject, which set no code of their own.
    int code = 0;
    if (info->parsed())
        JsonMode() ? EmitJson(InfoJson(*burner)) : PrintInfo(*burner, std::cout);
    if (speeds->parsed())
        JsonMode() ? EmitJson(SpeedsJson(*burner)) : PrintSpeeds(*burner, std::cout);
    // The flush comes first because buffered data can reach the disc only while it is still in the
    // drive.
    if (eject->parsed()) {
        burner->SynchronizeCache();
        burner->EjectDisc(true);
    }
    if (burn->parsed()) {
        ApplyBurnSettings(*burner, settings);
        code = RunBurn(*burner, settings.Options);
    }
    if (burnFiles->parsed()) {
        ApplyBurnSettings(*burner, filesBurn);
        code = RunBurnFiles(*burner, filesBurn.Options, files);
    }
    if (erase->parsed())
        code = RunErase(*burner, eraseSettings.Quick);
    if (verify->parsed())
        code = RunVerify(*burner, verifyOptions);
    if (read->parsed())
        code = RunRead(*burner, readSettings);
    if (ls->parsed())
        code = RunLs(*burner, lsOptions);
    if (close->parsed())
        code = RunClose(*burner, finalizeOnClose);
    return FinishJson(command, code);
}
