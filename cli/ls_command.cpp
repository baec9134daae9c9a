// `ls`: the session import and the listing of the tree it made.
#include "ls_command.h"

#include "json_output.h"

#include <nlohmann/json.hpp>

#include <clocale>
#include <iostream>
#include <vector>

namespace {

int Fail(const std::string &text) {
    std::cerr << "plivanto-cli: " << text << '\n';
    return 1;
}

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

TJson FilesJson(const std::vector<TListedFile> &files, uint16_t session, const std::string &path,
                const TPassedOver &passed) {
    TJson entries = TJson::array();
    for (const TListedFile &file : files)
        entries.push_back({{"path", file.Path},
                           {"size", file.Size},
                           {"directory", file.Directory},
                           {"start_sector", file.Directory ? TJson() : TJson(file.StartSector)}});
    TJson unread = TJson::array();
    for (const std::u16string &p : passed.Paths)
        unread.push_back(LocaleText(p));
    return {{"type", "files"},  {"session", session},           {"path", path},
            {"files", entries}, {"unread_count", passed.Count}, {"unread", unread}};
}

// The listing stands, but it is not the whole session.
int PassedOver(const TPassedOver &passed, const std::string &which) {
    if (passed.Count == 0)
        return 0;
    std::cerr << "plivanto-cli: " << passed.Count << (passed.Count == 1 ? " part" : " parts")
              << " of the directory of " << which << " could not be read:\n";
    for (const std::u16string &path : passed.Paths)
        std::cerr << "  " << LocaleText(path) << '\n';
    if (passed.Count > passed.Paths.size())
        std::cerr << "  and " << passed.Count - passed.Paths.size() << " more\n";
    return 1;
}

} // namespace

int RunLs(TZavBurnerPro &burner, const TLsOptions &options) {
    // Names of a primary descriptor, the path given and the listing are in the user's locale.
    std::setlocale(LC_CTYPE, "");
    const uint16_t session = burner.ImportSession(uint8_t(options.Session), "\\");
    const std::string which = "session " + std::to_string(session);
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
        EmitJson(FilesJson(files, session, options.Path, burner.GetPassedOver()));
    else
        PrintTree(files, std::cout);
    // Its directory may list files whose data was never recorded.
    if (burner.GetIncompleteSession() == session)
        return Fail(TZavBurnerPro::IncompleteSessionNote(session));
    return PassedOver(burner.GetPassedOver(), which);
}
