// `verify`: the job with its progress line and the outcome in the window's words.
#include "verify_command.h"

#include "component/file_verify.h"

#include "component/speed_rules.h"
#include "digest_output.h"
#include "error_notes.h"
#include "interrupt.h"
#include "json_output.h"
#include "progress_display.h"

#include <iostream>

namespace {
constexpr int ExitUsage = 2;

// "Verifying done with error (WHY)."; the exit code of a failed verify.
int Failed(const std::string &why) {
    std::cerr << "Verifying done with error (" << why << ").\n";
    SetJsonError(why);
    return 1;
}

// Without the image the disc's size decides how much is read: the user's, or the disc's own.
int RunDigestVerify(TZavBurnerPro &burner, const TVerifyOptions &options,
                    const std::string &expected) {
    const int64_t bytes = options.Size > 0 ? options.Size : burner.GetDiscDataBytes();
    if (bytes <= 0) {
        Failed("the disc tells no size to read");
        PrintNote("give the image's size with --size BYTES");
        return 1;
    }
    return RunVerifyJob(
        burner, [&] { return burner.VerifyDiscDigest(bytes); }, "", expected);
}

// The name on the sha256sum line: the image as given, else the name on the expected line.
std::string DigestName(const TVerifyOptions &options, const TExpectedDigest &expected) {
    if (!options.Image.empty())
        return options.Image;
    return expected.Name.empty() ? "disc" : expected.Name;
}
} // namespace

int RunVerify(TZavBurnerPro &burner, const TVerifyOptions &options) {
    TExpectedDigest expected;
    if (!options.Expect.empty()) {
        expected = ParseExpectedDigest(options.Expect);
        if (expected.Hex.empty()) {
            std::cerr << "plivanto-cli: --expect " << options.Expect
                      << ": neither a SHA-256 (64 hex digits) nor a sha256sum file that starts "
                         "with one\n";
            return ExitUsage;
        }
    }
    const std::string &image = options.Image;
    int code = 0;
    if (image.empty() && !expected.Hex.empty()) {
        code = RunDigestVerify(burner, options, expected.Hex);
    } else {
        // Without an image the files of the disc's last session are read back, every one of
        // them: a session that gives none, or not all, fails before anything is read.
        std::string problem;
        if (image.empty() && !PrepareFileVerify(burner, 0, &problem)) {
            Failed(problem);
            if (burner.GetImportOutcome() != TImportOutcome::Imported)
                PrintNote("name the image to compare the disc with");
            return 1;
        }
        code = RunVerifyJob(
            burner, [&] { return image.empty() ? burner.VerifyDisc() : burner.VerifyDisc(image); },
            image.empty() ? std::string() : ImageOpenNote(image), expected.Hex);
    }
    if (code == 0 && !options.Sha256File.empty() &&
        !WriteSha256File(options.Sha256File, burner.GetDiscSha256(), DigestName(options, expected)))
        return 1;
    return code;
}

int RunVerifyJob(TZavBurnerPro &burner, const std::function<bool()> &start,
                 const std::string &startNote, const std::string &expectedHex) {
    bool done = false, failed = false;
    burner.OnVerifyDone = [&](void *, uint8_t, int, bool verifyFailed) {
        done = true;
        failed = verifyFailed;
    };
    TInterruptGuard interrupt(burner);
    double unit = SpeedUnit(burner.GetDiscType());
    std::cout << "Verifying disc ..." << std::endl;
    if (!start()) // the note, when there is one, says more than the component's text
        return Failed(burner.GetErrorText() + (startNote.empty() ? "" : ": " + startNote));
    RunJobLoop(burner, done, [&] { return VerifySnapshot(burner, unit); });
    if (failed) {
        Failed(burner.GetErrorText());
        PrintNote(HostFailureNote(burner, false));
        return 1;
    }
    PrintDiscDigest(burner);
    if (!expectedHex.empty() && burner.GetDiscSha256() != expectedHex)
        return Failed("the SHA-256 read from the disc is not the one expected, " + expectedHex);
    std::cout << "Verifying done, all files okay.\n";
    return 0;
}
