// Explaining lines for failures that lie on the host: an image file that cannot be opened,
// the virtual recorder's disc file that cannot be written or read.
#include "error_notes.h"
#include "path_probe.h"

#include <cctype>
#include <cerrno>
#include <iostream>
#include <system_error>

namespace {
// Takes an errno value. The message's first letter is lowered because callers put it after a
// colon.
std::string Reason(int error) {
    std::string text = std::generic_category().message(error);
    if (!text.empty())
        text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Completes ImageOpenNote's sentence after the reason, so each text is an instruction without a
// full stop. ENOTDIR means that a part of the path is not a directory, hence the same advice as
// for a missing file.
std::string OpenAdvice(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "check the path";
    case EACCES:
    case EPERM: return "give this user read permission on it";
    default: return "name an ISO image file that can be read";
    }
}

std::string StorageAdvice(int error) {
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines this errno value, so the case is compiled only where it exists.
    case EDQUOT:
#endif
    case EFBIG: return "make room (or raise the file size limit) for it";
    case EACCES:
    case EPERM:
    case EROFS: return "make it and its directory writable for this user";
    default: return "check the file and the file system it lives on";
    }
}

// "could not write its disc file FILE": the file that failed and what was being done to it.
std::string FailedTask(THostTask task, const std::string &file, bool writing) {
    // Each known task returns its own text; None leaves the switch for the general wording below,
    // where the writing flag picks the verb.
    switch (task) {
    case THostTask::ReadDisc: return "could not read its disc file " + file;
    case THostTask::WriteDisc: return "could not write its disc file " + file;
    case THostTask::EmptyDisc: return "could not empty its disc file " + file;
    case THostTask::SaveState: return "could not save its state file " + file + ".state";
    case THostTask::None: break;
    }
    return std::string("could not ") + (writing ? "write" : "read") + " its disc file " + file;
}
} // namespace

// The order of the tests picks the most useful reason. A directory is named as such before any
// error number is looked at, then comes the system's reason, and last a path that opens but is no
// regular file, such as a device.
std::string ImageOpenNote(const std::string &path) {
    const std::string head = "cannot open the image " + path + ": ";
    TPathProbe probe = ProbePath(path);
    if (probe.Known && probe.Directory)
        return head + "it is a directory; name the ISO image file itself";
    if (probe.Error != 0)
        return head + Reason(probe.Error) + "; " + OpenAdvice(probe.Error);
    if (probe.Known && !probe.Image)
        return head + "it is not a regular file; copy the image into a file first";
    return "";
}

std::string HostFailureNote(const TZavBurnerPro &burner, bool writing) {
    THostFailure failure = burner.GetHostFailure();
    int error = failure.Error;
    // Zero means that the host reported no failure; the empty note makes PrintNote print nothing.
    if (error == 0)
        return "";
    return "the virtual recorder " + FailedTask(failure.Task, failure.DiscFile, writing) + ": " +
           Reason(error) + ". The host failed, not the disc: " + StorageAdvice(error) +
           ", or give the recorder another file with --drive virtual:MEDIUM:FILE";
}

void PrintNote(const std::string &note) {
    if (!note.empty())
        std::cerr << "plivanto-cli: " << note << '\n';
}
