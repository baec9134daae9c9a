// plivanto-cli: the burner's command-line front end. Results go to stdout; errors and the
// command trace to stderr. Exit codes: 0 success, 1 failure, 2 bad usage.
#include "burn_command.h"
#include "component/speed_rules.h"
#include "drive_choice.h"
#include "erase_command.h"
#include "info_command.h"
#include "ls_command.h"
#include "verify_command.h"

#include "scsi/command_trace.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

namespace {
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

void TraceToStderr(const char *line) { std::fprintf(stderr, "%s\n", line); }

int Report(const TDriveChoice &choice) {
    std::cerr << "plivanto-cli: " << choice.Error << '\n';
    return choice.Result == TOpenResult::BadUsage ? ExitUsage : ExitFailure;
}

struct TBurnSettings {
    TBurnOptions Options;
    std::string Speed = "max";
    bool TestWrite = false;
    bool Finalize = false;
    bool NoUnderrunProtection = false;
    int CacheMB = -1;
};

void AddBurnOptions(CLI::App *burn, TBurnSettings &s) {
    burn->add_option("image", s.Options.Image, "The ISO image to write")->required();
    burn->add_option("--speed", s.Speed, "Write speed: Nx (a multiple of the disc's 1x) or max")
        ->check([](const std::string &v) {
            return MultipleOfEntry(v) < 0 ? std::string("expected Nx or max, got '") + v + "'"
                                          : std::string();
        });
    burn->add_flag("--test-write", s.TestWrite, "Simulate: the laser stays off");
    burn->add_flag("--finalize", s.Finalize, "Close the disc: no further session");
    burn->add_flag("--no-underrun-protection", s.NoUnderrunProtection,
                   "Do not ask the drive for buffer-underrun protection");
    burn->add_option("--cache", s.CacheMB, "Read-ahead cache in MB (at least 2)")
        ->check(CLI::Range(0, 9999));
    burn->add_flag("--verify", s.Options.Verify, "Read the disc back against the image afterwards");
}

struct TEraseSettings {
    bool Quick = false;
    bool Full = false;
};

void AddEraseOptions(CLI::App *erase, TEraseSettings &s) {
    auto *quick = erase->add_flag("--quick", s.Quick, "The short form: the disc's start only");
    auto *full = erase->add_flag("--full", s.Full, "The whole disc (the default)");
    quick->excludes(full);
}

void AddLsOptions(CLI::App *ls, TLsOptions &s) {
    ls->add_option("--session", s.Session, "The session: 1 for the first, 0 for the last")
        ->check(CLI::Range(0, 255));
    ls->add_option("--path", s.Path, "The directory to list, as \\DIR\\SUB");
}

// The burn settings apply after the scan and the selection, since a scan resets some.
void ApplyBurnSettings(TZavBurnerPro &burner, TBurnSettings &s) {
    burner.SetTestWrite(s.TestWrite);
    burner.SetFinalizeDisc(s.Finalize);
    burner.SetBurnProof(!s.NoUnderrunProtection);
    if (s.CacheMB >= 0)
        burner.SetCacheSize(uint32_t(s.CacheMB));
    s.Options.SpeedMultiple = MultipleOfEntry(s.Speed);
}

int ListDrives(TZavBurnerPro &burner, const std::string &spec) {
    if (!spec.empty()) {
        TDriveChoice choice = OpenDrive(burner, spec);
        if (choice.Result != TOpenResult::Ok)
            return Report(choice);
    } else {
        burner.ScanDevices();
    }
    if (burner.GetDeviceCount() == 0)
        std::cerr << "plivanto-cli: no drive found\n";
    PrintDrives(burner, std::cout);
    return 0;
}
} // namespace

int main(int argc, char **argv) {
    CLI::App app{"Plivanto: write ISO images to CD, DVD and Blu-ray recorders", "plivanto-cli"};
    app.require_subcommand(1);
    std::string driveSpec;
    bool trace = false;
    app.add_option("--drive", driveSpec,
                   "Drive: an index from `drives`, a device path such as /dev/sr0, or "
                   "virtual:MEDIUM:FILE");
    app.add_flag("--trace", trace, "Print every command sent to the drive on stderr");
    CLI::App *drives = app.add_subcommand("drives", "List the drives");
    CLI::App *info = app.add_subcommand("info", "Show the drive and its disc");
    CLI::App *speeds = app.add_subcommand("speeds", "List the write speeds the drive takes");
    CLI::App *eject = app.add_subcommand("eject", "Eject the disc");
    CLI::App *burn = app.add_subcommand("burn", "Write an ISO image to the disc");
    TBurnSettings settings;
    AddBurnOptions(burn, settings);
    CLI::App *erase = app.add_subcommand("erase", "Erase a rewritable disc");
    TEraseSettings eraseSettings;
    AddEraseOptions(erase, eraseSettings);
    CLI::App *verify = app.add_subcommand("verify", "Read the disc back and compare it");
    std::string verifyImage;
    verify->add_option("image", verifyImage, "The ISO image to compare the disc with");
    CLI::App *ls = app.add_subcommand("ls", "List the files of a session on the disc");
    TLsOptions lsOptions;
    AddLsOptions(ls, lsOptions);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return ExitUsage;
    }
    if (trace)
        SetCommandTraceSink(TraceToStderr);

    int owner = 0;
    auto burner = std::make_unique<TZavBurnerPro>(&owner);
    if (drives->parsed())
        return ListDrives(*burner, driveSpec);
    TDriveChoice choice = OpenDrive(*burner, driveSpec);
    if (choice.Result != TOpenResult::Ok)
        return Report(choice);
    if (info->parsed())
        PrintInfo(*burner, std::cout);
    if (speeds->parsed())
        PrintSpeeds(*burner, std::cout);
    if (eject->parsed()) {
        burner->SynchronizeCache();
        burner->EjectDisc(true);
    }
    if (burn->parsed()) {
        ApplyBurnSettings(*burner, settings);
        return RunBurn(*burner, settings.Options);
    }
    if (erase->parsed())
        return RunErase(*burner, eraseSettings.Quick);
    if (verify->parsed())
        return RunVerify(*burner, verifyImage);
    if (ls->parsed())
        return RunLs(*burner, lsOptions);
    return 0;
}
