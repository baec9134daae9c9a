// Choosing the files a verify without an image reads back, for every front end.
#include "file_verify.h"

#include "fs/locale_text.h"
#include "qrxZavBPro.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Imports one session into the burner's tree and turns what the import left behind into a yes or a
// single reason for no. PrepareFileVerify empties the tree, imports, and hands the session number
// it got to SessionProblem, which checks the outcome, the passed-over list, the damaged list and
// the tree in that order and stops at the first trouble. LocaleText puts the names in those
// messages into the system's encoding.
std::string LocaleText(std::u16string_view text) {
    std::vector<char> bytes(text.size() * MB_LEN_MAX + 1);
    ToSystemCodePage(text, bytes.data(), bytes.size());
    return bytes.data();
}

// Directories sit in the same table, told apart by their SubDir, so a session of folders alone
// holds no file.
bool HoldsAFile(const TImportedTree &tree) {
    for (int i = 0; i < tree.FileCount; ++i)
        if (tree.FileTable[size_t(i)]->SubDir == nullptr)
            return true;
    return false;
}

// Why the session gives nothing to read back; empty when it does.
std::string SessionProblem(TZavBurnerPro &burner, uint8_t asked, uint16_t used) {
    const std::string which = "session " + std::to_string(used);
    switch (burner.GetImportOutcome()) {
    case TImportOutcome::Imported: break;
    case TImportOutcome::NoSession:
        return asked == 0 ? "Nothing to verify: the disc holds no ISO 9660 session"
                          : "Nothing to verify: the disc has no " + which;
    case TImportOutcome::NoFileSystem:
        return "Nothing to verify: " + which + " of the disc holds no ISO 9660 file system";
    case TImportOutcome::RefusedJobBusy: return "The drive is busy with another job";
    }
    // Unreadable directory parts are looked at before the check for files: a tree they left empty
    // would otherwise be reported as a session without files.
    const TPassedOver &passed = burner.GetPassedOver();
    if (passed.Count > 0)
        return std::to_string(passed.Count) + (passed.Count == 1 ? " part" : " parts") +
               " of the directory of " + which +
               " could not be read, the first: " + LocaleText(passed.Paths.front());
    const TDamagedFiles &damaged = burner.GetDamagedFiles();
    if (damaged.Count > 0)
        return which + " was not completely written: the data of " + std::to_string(damaged.Count) +
               (damaged.Count == 1 ? " file" : " files") +
               " is not all on the disc, the first: " + LocaleText(damaged.Paths.front());
    if (!HoldsAFile(burner.Context().Tree))
        return "Nothing to verify: " + which + " of the disc holds no files";
    return {};
}

} // namespace

bool PrepareFileVerify(TZavBurnerPro &burner, uint8_t session, std::string *problem) {
    if (!burner.ResetImportedTree()) {
        *problem = "The drive is busy with another job";
        return false;
    }
    // With session 0 the two numbers differ: used is the session the import settled on, and the
    // messages name that one.
    const uint16_t used = burner.ImportSession(session, "\\");
    *problem = SessionProblem(burner, session, used);
    return problem->empty();
}
