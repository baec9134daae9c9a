// plivanto-cli: the burner's command-line front end. Results go to stdout; errors and the
// command trace to stderr. Exit codes: 0 success, 1 failure, 2 bad usage.
#include "drive_spec.h"
#include "info_command.h"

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
} // namespace

int main(int argc, char **argv) {
    CLI::App app{"Plivanto: write ISO images to CD, DVD and Blu-ray recorders",
                 "plivanto-cli"};
    app.require_subcommand(1);
    std::string driveSpec;
    bool trace = false;
    app.add_option("--drive", driveSpec,
                   "Drive: an index from `drives`, a device path such as /dev/sr0, or "
                   "virtual:MEDIUM:FILE");
    app.add_flag("--trace", trace, "Print every command sent to the drive on stderr");
    CLI::App *drives = app.add_subcommand("drives", "List the drives");
    CLI::App *info = app.add_subcommand("info", "Show the drive and its disc");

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

    auto dev = std::make_unique<TSCSIDevice>();
    dev->CloseAfterCommand = true;
    dev->BurnProof = true;
    if (drives->parsed()) {
        if (!driveSpec.empty()) {
            TDriveChoice choice = OpenDrive(*dev, driveSpec);
            if (choice.Result != TOpenResult::Ok)
                return Report(choice);
        } else {
            ScanDevices(*dev);
        }
        if (GetDeviceCount(*dev) == 0)
            std::cerr << "plivanto-cli: no drive found\n";
        PrintDrives(*dev, std::cout);
        return 0;
    }
    TDriveChoice choice = OpenDrive(*dev, driveSpec);
    if (choice.Result != TOpenResult::Ok)
        return Report(choice);
    if (info->parsed())
        PrintInfo(*dev, std::cout);
    CloseDevice(*dev);
    return 0;
}
