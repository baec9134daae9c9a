// `close`: the incomplete session closed as the burn would have closed it, and what the
// drive then says of the disc.
#include "close_command.h"

#include "json_output.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <iostream>

namespace {
// Returns the exit code 1, so that a caller can report and leave in one statement; the JSON error
// gets the text without the program's prefix.
int Fail(const std::string &text) {
    std::cerr << "plivanto-cli: " << text << '\n';
    SetJsonError(text);
    return 1;
}

std::string Session(uint16_t n) { return "session " + std::to_string(n); }

// The switch has no default, so a compiler can warn when an outcome is added without a name;
// DriveInUse breaks out to the final return, which gives every path a value.
const char *OutcomeName(TCloseOutcome outcome) {
    switch (outcome) {
    case TCloseOutcome::Closed: return "closed";
    case TCloseOutcome::Finalized: return "finalized";
    case TCloseOutcome::NothingToClose: return "nothing to close";
    case TCloseOutcome::NeedsASession: return "needs a session";
    case TCloseOutcome::LeftOpen: return "left open";
    case TCloseOutcome::DriveLost: return "drive lost";
    case TCloseOutcome::DriveInUse: break;
    }
    return "drive in use";
}

// The line a closing that worked ends with.
std::string Done(const TCloseResult &r, const std::string &disc) {
    // RunClose has already returned for the failed outcomes, so the default stands for
    // NothingToClose. A session number of 0 means that no session was closed, only the disc
    // finalized.
    switch (r.Outcome) {
    case TCloseOutcome::Closed:
        return "Closed " + Session(r.Session) + " of " + disc + "; it takes further sessions.";
    case TCloseOutcome::Finalized:
        return r.Session ? "Closed " + Session(r.Session) + " of " + disc + " and finalized it."
                         : "Finalized " + disc + ".";
    default: break;
    }
    return disc + " has no incomplete session: nothing to close.";
}
} // namespace

int RunClose(TZavBurnerPro &burner, bool finalize) {
    const uint8_t type = burner.GetDiscType();
    if (type == dtUnknown)
        return Fail("no disc in the drive, or a disc the drive cannot read");
    const std::string disc = std::string("the ") + DiscTypeName(type) + " disc";
    const TCloseResult r = burner.CloseSession(finalize);
    // Emitted before the outcomes are sorted into success and failure, so a failed closing gets
    // its record too; session 0 becomes null.
    if (JsonMode())
        EmitJson({{"type", "close"},
                  {"session", r.Session ? TJson(r.Session) : TJson()},
                  {"outcome", OutcomeName(r.Outcome)}});
    switch (r.Outcome) {
    case TCloseOutcome::DriveInUse: return Fail(r.Error);
    // Finalizing with session 0 blames the finalizing; in every other case the message names the
    // session, so finalize with session 3 says that session 3 was left incomplete.
    case TCloseOutcome::LeftOpen:
        return Fail(finalize && !r.Session
                        ? "the drive did not finalize " + disc
                        : "the drive left " + Session(r.Session) + " of " + disc + " incomplete");
    case TCloseOutcome::NeedsASession:
        return Fail(disc + " is finalized only by closing a session, and its sessions are all "
                           "closed: burn the next one with --finalize");
    case TCloseOutcome::DriveLost:
        return Fail("the drive was lost, or did not become ready again, while it closed " + disc);
    // Closed, Finalized and NothingToClose go on to the success line and exit code 0.
    default: break;
    }
    std::string line = Done(r, disc);
    // The disc's name starts with a lowercase "the" to fit inside sentences, and some lines from
    // Done begin with it.
    line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
    if (!JsonMode())
        std::cout << line << '\n';
    return 0;
}
