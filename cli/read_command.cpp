// `read`: the job with its progress line, then the digest and what could not be read.
#include "read_command.h"

#include "component/speed_rules.h"
#include "error_notes.h"
#include "interrupt.h"
#include "json_output.h"
#include "progress_display.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace {
TProgressSnapshot Snapshot(TZavBurnerPro &burner, double unitKBs) {
    TProgressSnapshot s;
    SetPhase(s, burner.GetState(), bsVerifying);
    // The read job shares the verify's transfer state, whose label would name the wrong job; the
    // other phases keep their labels.
    s.StateLabel = s.Transfer ? " READING " : s.StateLabel;
    s.DoneSectors = burner.GetReadSectors();
    s.TotalSectors = burner.GetReadTotalSectors();
    s.SpeedKBs = burner.GetReadSpeed();
    s.UnitKBs = unitKBs;
    return s;
}

void ReportMap(const std::string &output) {
    std::error_code ec;
    const std::string map = TZavBurnerPro::ReadMapPath(output);
    // With the error code overload a failed lookup does not throw but counts as no map, and the
    // note is left out.
    if (std::filesystem::exists(map, ec))
        PrintNote("the map " + map + " lists the sectors not read: read again with --resume");
}

void ReportFailure(TZavBurnerPro &burner) {
    const std::string error = burner.GetErrorText(); // asked for once: it is used up
    std::cerr << "Reading done with error (" << error << ").\n";
    SetJsonError(error);
}
} // namespace

// The options write straight into s.Request when the command line is parsed, so s must outlive the
// parsing.
void AddReadOptions(CLI::App *read, TReadSettings &s) {
    TDiscReadRequest &r = s.Request;
    read->add_option("output", r.Output, "The image file to write")->required();
    auto *session = read->add_option("--session", r.Session, "The session to read: 1 for the first")
                        ->check(CLI::Range(1, 255));
    auto *whole = read->add_flag("--whole", r.Whole, "Every recorded sector from sector 0");
    session->excludes(whole);
    read->add_option("--retries", r.Retries, "Reads again of a sector that fails (default 3)")
        ->check(CLI::Range(0, 100));
    auto *resume = read->add_flag("--resume", r.Resume,
                                  "Read only the sectors that OUTPUT.map lists as missing");
    read->add_flag("--force", r.Force, "Replace an existing OUTPUT")->excludes(resume);
}

int RunRead(TZavBurnerPro &burner, const TReadSettings &s) {
    const std::string &output = s.Request.Output;
    bool done = false, failed = false;
    // The handler is set before ReadDisc so that no completion is missed. It writes to the locals
    // by reference, and RunJobLoop below watches done.
    burner.OnReadDone = [&](void *, uint8_t, bool readFailed) {
        done = true;
        failed = readFailed;
    };
    TInterruptGuard interrupt(burner);
    // Taken once before the job starts and reused for the speed factor of every snapshot.
    double unit = SpeedUnit(burner.GetDiscType());
    std::cout << "Reading disc ..." << std::endl;
    // A read that does not start is reported here, before the loop, which would go on waiting for
    // a completion.
    if (!burner.ReadDisc(s.Request)) {
        ReportFailure(burner);
        return 1;
    }
    RunJobLoop(burner, done, [&] { return Snapshot(burner, unit); });
    if (failed) {
        ReportFailure(burner);
        PrintNote(HostFailureNote(burner, false));
        ReportMap(output);
        return 1;
    }
    std::cout << "Reading done.\n";
    std::cout << "SHA-256 of the image: " << burner.GetImageSha256() << '\n';
    const int64_t unreadable = burner.GetUnreadableSectors();
    JsonResult()["image_sha256"] = burner.GetImageSha256();
    JsonResult()["unreadable_sectors"] = unreadable;
    // A read that ran to its end can still have gaps: failed is false, yet the JSON result carries
    // an error and the exit code is 1. With 3 unreadable sectors the text is "3 sectors could not
    // be read".
    if (unreadable > 0)
        SetJsonError(std::to_string(unreadable) + " sectors could not be read");
    std::cout << "Unreadable sectors: " << unreadable;
    if (unreadable > 0)
        std::cout << " (written as zeros, listed in " << TZavBurnerPro::ReadMapPath(output) << ")";
    std::cout << '\n';
    return unreadable > 0 ? 1 : 0;
}
