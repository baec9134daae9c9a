// `ls`: the session import and the listing of the tree it made.
#include "ls_command.h"

#include "json_output.h"

#include <nlohmann/json.hpp>

#include <clocale>
#include <iostream>
#include <vector>

namespace {

// Imports one session through the burner, then prints its entries as tab-separated lines or as one
// JSON object. RunLs first turns the import's outcome into a message and exit code 1, or goes on
// to fetch the files below the path asked for. The listing is printed before the warnings about
// unread parts and damaged files, so a run that ends with 1 may still have given a usable listing.
int Fail(const std::string &text) {
    std::cerr << "plivanto-cli: " << text << '\n';
    return 1;
}

// A directory has "-" in place of a start sector, so each line keeps three fields.
void PrintTree(const std::vector<TListedFile> &files, std::ostream &out) {
    for (const TListedFile &file : files) {
        out << file.Path << '\t' << file.Size << '\t';
        if (file.Directory)
            out << '-';
        else
            out << file.StartSector;
        out << '\n';
    }
}

TJson PathsJson(const TImportedPaths &paths) {
    TJson list = TJson::array();
    for (const std::u16string &p : paths.Paths)
        list.push_back(LocaleText(p));
    return list;
}

// The counts stand beside the lists because a list may name fewer paths than were counted. A
// directory's start_sector is null, where the text form has "-".
TJson FilesJson(const std::vector<TListedFile> &files, uint16_t session, const std::string &path,
                const TPassedOver &passed, const TDamagedFiles &damaged) {
    TJson entries = TJson::array();
    for (const TListedFile &file : files)
        entries.push_back({{"path", file.Path},
                           {"size", file.Size},
                           {"directory", file.Directory},
                           {"start_sector", file.Directory ? TJson() : TJson(file.StartSector)}});
    return {{"type", "files"},
            {"session", session},
            {"path", path},
            {"files", entries},
            {"unread_count", passed.Count},
            {"unread", PathsJson(passed)},
            {"damaged_count", damaged.Count},
            {"damaged", PathsJson(damaged)}};
}

// The paths, as many as the list names, then how many more it counted.
void PrintPaths(const TImportedPaths &paths) {
    for (const std::u16string &path : paths.Paths)
        std::cerr << "  " << LocaleText(path) << '\n';
    // With 20 paths counted and 16 named, this adds "and 4 more"; when all are named it adds
    // nothing.
    if (paths.Count > paths.Paths.size())
        std::cerr << "  and " << paths.Count - paths.Paths.size() << " more\n";
}

// The listing stands, but it is not the whole session, or not all of it is whole.
int Incomplete(const TPassedOver &passed, const TDamagedFiles &damaged, const std::string &which) {
    // Both kinds of trouble are reported when both occur, and either one makes the exit code 1.
    if (passed.Count > 0) {
        std::cerr << "plivanto-cli: " << passed.Count << (passed.Count == 1 ? " part" : " parts")
                  << " of the directory of " << which << " could not be read:\n";
        PrintPaths(passed);
    }
    if (damaged.Count > 0) {
        std::cerr << "plivanto-cli: " << which << " was not completely written, the data of "
                  << (damaged.Count == 1 ? "this file" : "these files")
                  << " is not all on the disc:\n";
        PrintPaths(damaged);
    }
    return passed.Count > 0 || damaged.Count > 0 ? 1 : 0;
}

} // namespace

int RunLs(TZavBurnerPro &burner, const TLsOptions &options) {
    // Names of a primary descriptor, the path given and the listing are in the user's locale.
    std::setlocale(LC_CTYPE, "");
    // The number that comes back is used from here on, not the option's: with 0 asked for, it
    // tells which session was picked. The parser's range of 0 to 255 keeps the cast from cutting
    // the number.
    const uint16_t session = burner.ImportSession(uint8_t(options.Session), "\\");
    const std::string which = "session " + std::to_string(session);
    // Each outcome but Imported returns here, so the calls below can count on an imported tree.
    switch (burner.GetImportOutcome()) {
    case TImportOutcome::Imported: break;
    case TImportOutcome::NoSession:
        return Fail(options.Session == 0 ? "the disc holds no ISO 9660 session"
                                         : "the disc has no " + which);
    case TImportOutcome::NoFileSystem:
        return Fail(which + " of the disc holds no ISO 9660 file system");
    case TImportOutcome::RefusedJobBusy: return Fail("the drive is busy with another job");
    }
    std::vector<TListedFile> files;
    if (!burner.GetImportedFiles(options.Path, &files))
        return Fail("no directory '" + options.Path + "' in " + which);
    if (JsonMode())
        EmitJson(FilesJson(files, session, options.Path, burner.GetPassedOver(),
                           burner.GetDamagedFiles()));
    else
        PrintTree(files, std::cout);
    // Called before the check below, so that the paths are named on stderr even when the session
    // turns out to be the incomplete one.
    const int damaged = Incomplete(burner.GetPassedOver(), burner.GetDamagedFiles(), which);
    // Its directory may list files whose data was never recorded.
    if (burner.GetIncompleteSession() == session)
        return Fail(TZavBurnerPro::IncompleteSessionNote(session));
    return damaged;
}
