// Data discs from files and folders: the tree walked from the host, laid out with the
// file-system settings, and streamed into a burn or an image file.
#include "files_source.h"
#include "qrxZavBPro.h"

#include "engine/burn_context.h"
#include "engine/qrxVerify.h"
#include "fs/fs_input.h"
#include "fs/host_files.h"
#include "fs/iso9660_records.h"
#include "fs/iso_layout.h"
#include "fs/locale_text.h"
#include "fs/qrxISO9660.h"
#include "fs/qrxTree.h"
#include "fs/tree_bridge.h"
#include "fs/volume_recognition.h"
#include "scsi/qrxSCSILib.h"
#include "wire/disc_info.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

// A path the caller gives, as the writer's input takes it.
std::string Utf8(const std::string &systemText) { return HostArgument(systemText); }

// Why a session whose files' data the disc did not all record takes no further session.
std::string DamagedSessionText(uint16_t session, const TDamagedFiles &damaged) {
    // The caller must have found at least one damaged file: with a Count of 0 this would wrap to
    // 4294967295, and Paths.front() would have nothing to give. For session 3 with 4 damaged files
    // the text names the first, adds "3 more files" and points to session 2.
    const uint32_t more = damaged.Count - 1;
    std::string text = "Session " + std::to_string(session) +
                       " of the disc was not completely written: the data of " +
                       NameText(damaged.Paths.front());
    if (more > 0)
        text += " and of " + std::to_string(more) + (more == 1 ? " more file" : " more files");
    text += std::string(" is not all on the disc, so a session added to it would hold ") +
            (more > 0 ? "damaged files." : "a damaged file.");
    if (session > 1)
        return text + " Add to session " + std::to_string(session - 1) +
               ", the one before it, instead.";
    return text + " The disc holds no earlier session to add to.";
}

std::vector<std::string> Utf8Arguments(const std::vector<std::string> &paths) {
    std::vector<std::string> arguments;
    for (const std::string &p : paths)
        arguments.push_back(Utf8(p));
    return arguments;
}

} // namespace

// An empty root, start sector 0 and no former descriptor make a fresh volume, with nothing carried
// over from a disc.
bool TZavBurnerPro::PrepareFiles(const std::vector<std::string> &paths) {
    return PrepareTree(Utf8Arguments(paths), std::make_unique<TFsNode>(), 0);
}

bool TZavBurnerPro::PrepareAppend(const std::vector<std::string> &paths, uint8_t session) {
    return AppendTree(Utf8Arguments(paths), session);
}

bool TZavBurnerPro::PrepareFolderAppend(const std::string &folder, uint8_t session) {
    std::vector<std::string> arguments;
    return FolderArguments(folder, &arguments) && AppendTree(arguments, session);
}

// The arguments are UTF-8, as PrepareTree takes them.
bool TZavBurnerPro::AppendTree(const std::vector<std::string> &arguments, uint8_t session) {
    // Dropped before anything can fail, so that after a refused append BurnFiles finds nothing
    // prepared instead of burning an earlier selection.
    PreparedFiles.reset();
    FilesError.clear();
    UdfKept = false;
    if (RefuseWhileJobRuns()) {
        FilesError = GetErrorText();
        return false;
    }
    // AppendableAt fills former just for a rewritable disc; further down, its being empty or not
    // tells the two kinds of disc apart.
    uint32_t start = 0;
    std::vector<uint8_t> former;
    if (!AppendableAt(&start, &former))
        return false;
    // The import adds to this tree, so entries of an earlier import have to go first.
    ResetTree(Ctx->Tree);
    const uint16_t used = ImportSession(session, "\\");
    if (used == 0 || ImportOutcome != TImportOutcome::Imported || !PassedOver.Paths.empty()) {
        FilesError = "The files of the disc's session could not all be read: a new session "
                     "would lose them.";
        return false;
    }
    // Checked apart from the unreadable directories above: here the directory was read, but the
    // data of some files is missing, and the new session would list those files again.
    if (DamagedFiles.Count > 0) {
        FilesError = DamagedSessionText(used, DamagedFiles);
        return false;
    }
    // The writer's input is read afresh: the tree cannot hold all that the session records.
    TSessionNodes earlier;
    TImportTarget target{Ctx->Tree, Ctx->State, Ctx->WriteBuffer};
    TPassedOver passed;
    if (ImportSessionNodes(target, *Dev, used, &earlier, &passed) != TImportOutcome::Imported ||
        !passed.Paths.empty()) {
        // Keeps the list of this second read, since the first one passed nothing over and would
        // leave the failure unexplained.
        PassedOver = passed;
        FilesError = "The files of the disc's session could not all be read: a new session "
                     "would lose them.";
        return false;
    }
    // UDF readers show the session's UDF volume: one left as it was would hide the new files.
    const bool keepUdf =
        ReadSessionTrackInformation(*Dev, used) && SessionHasUdf(*Dev, Dev->TrackInfo.TrackStart);
    // Only the tree is moved out; the volume name in earlier is still needed for the call to
    // PrepareTree.
    std::unique_ptr<TFsNode> root = std::move(earlier.Root);
    // On a rewritable disc the new data must lie behind both the end the volume declares and the
    // last sector its files reach. With a declared end of 5000 and a file ending at 5200,
    // GrowthStart is given 5200. This has to come before root is moved into PrepareTree.
    if (!former.empty())
        start = GrowthStart(std::max(start, OnDiscEnd(*root)), Ctx->UDFBridge || keepUdf);
    return PrepareTree(arguments, std::move(root), start, std::move(former), earlier.VolumeId,
                       keepUdf);
}

// Where a new session begins: the next writable sector of a disc written in sessions, or on a
// rewritable disc, behind the file system that its sector 16 describes (*start is that
// volume's end, and *former the sector).
bool TZavBurnerPro::AppendableAt(uint32_t *start, std::vector<uint8_t> *former) {
    // Asked of the drive again, because the stored type may belong to a disc that has since been
    // changed.
    Dev->DiscType = ::GetDiscType(*Dev);
    const uint8_t t = Dev->DiscType;
    const std::string named = std::string("the ") + DiscTypeName(t) + " disc";
    if (t == dtUnknown) {
        FilesError = "No disc in the drive, or a disc the drive cannot read.";
        return false;
    }
    if (DiscTraits(t).ReadOnly) {
        FilesError = "Cannot append a session to " + named + ": it is a read-only disc.";
        return false;
    }
    if (DiscTraits(t).Overwritable) {
        // The read below needs a full sector of room, and the bytes stay in former afterwards: the
        // in-place growth builds on them.
        former->assign(IsoSectorSize, 0);
        TVolumeDescriptor primary;
        if (!Read10(*Dev, 16, 1, former->data()) ||
            !DecodeVolumeDescriptor(former->data(), &primary) ||
            primary.Type != PrimaryVolumeDescriptor) {
            FilesError = "Cannot add to the files of " + named +
                         ": it holds no ISO 9660 file system to add to.";
            return false;
        }
        *start = primary.VolumeSpaceSize;
        return true;
    }
    // Comes before the status check below: a disc with an unclosed last session can still report
    // itself as appendable, and would pass that check.
    if (const uint16_t open = IncompleteSession(*Dev)) {
        FilesError =
            "Cannot append a session to " + named + ": its " + IncompleteSessionText(open) + ".";
        return false;
    }
    // The order matters: the disc information must be read before its status is tested, and the
    // track read comes last because it leaves in TrackInfo the next writable sector that becomes
    // the start.
    if (!ReadDiscInformation(*Dev, Dev->DiscInfo, 64) ||
        disc_info::StatusOf(Dev->DiscInfo) != disc_info::Appendable ||
        !ReadTrackInformation(*Dev, ::GetLastTrackNumber(*Dev))) {
        FilesError = std::string("Cannot append a session to the ") + DiscTypeName(t) +
                     " disc: it is blank, or closed to further sessions.";
        return false;
    }
    *start = Dev->TrackInfo.NextWritable;
    return true;
}

bool TZavBurnerPro::PrepareFolderContents(const std::string &folder) {
    std::vector<std::string> arguments;
    return FolderArguments(folder, &arguments) &&
           PrepareTree(arguments, std::make_unique<TFsNode>(), 0);
}

// The folder's entries as UTF-8 arguments, in name order.
bool TZavBurnerPro::FolderArguments(const std::string &folder,
                                    std::vector<std::string> *arguments) {
    // PrepareTree clears these too, but it is never reached when the folder cannot be listed, so
    // the old preparation and its error are dropped here as well.
    PreparedFiles.reset();
    FilesError.clear();
    const std::filesystem::path path = PathFromUtf8(Utf8(folder));
    std::vector<std::filesystem::path> names;
    if (!ListHostFolder(path, &names, &FilesError))
        return false;
    // A host lists a folder in no fixed order; sorting makes the same folder give the same
    // arguments each time.
    std::sort(names.begin(), names.end());
    for (const std::filesystem::path &name : names)
        arguments->push_back(PathArgument(path / name));
    return true;
}

// The arguments are UTF-8: the host paths, each a PATH or DEST=PATH.
bool TZavBurnerPro::PrepareTree(const std::vector<std::string> &arguments,
                                std::unique_ptr<TFsNode> root, uint32_t start,
                                std::vector<uint8_t> former, const std::u16string &discVolumeId,
                                bool keepUdf) {
    PreparedFiles.reset();
    FilesError.clear();
    // True just when UDF is written for the sake of the disc's earlier session and not because the
    // settings ask for it. With UDFBridge on it stays false, although options.Udf is true in both
    // cases.
    UdfKept = keepUdf && !Ctx->UDFBridge;
    // Holds for an append too: a root full of earlier files does not make up for having nothing
    // new to add.
    if (arguments.empty()) {
        FilesError = "No files or folders to write.";
        return false;
    }
    // Taken once, so that the root directory and the volume carry the same time.
    const int64_t now = int64_t(std::time(nullptr));
    root->Kind = TFsKind::Directory;
    root->Mode = 0755;
    root->Modified = now;
    // The new files are gathered in a tree of their own and then merged, so that a name already in
    // the earlier session is settled by ReplaceFile in one place. On a fresh disc the merge goes
    // into an empty root.
    TFsNode added;
    added.Kind = TFsKind::Directory;
    if (!AddHostPaths(added, arguments, &FilesError) ||
        !MergeNodes(*root, added, Ctx->ReplaceFile, "", &FilesError))
        return false;
    TIsoOptions options;
    options.StartSector = start;
    // A name set by the user wins; otherwise an append keeps the name of the session it builds on.
    options.VolumeId = Ctx->VolumeIDWide.empty() ? discVolumeId : Ctx->VolumeIDWide;
    options.Now = now;
    options.Joliet = Ctx->JolietFileSystem;
    options.Iso1999 = Ctx->ISO9660v1999FS;
    options.Udf = Ctx->UDFBridge || keepUdf;
    if (!Ctx->BootImagePath.empty())
        options.BootImage = PathFromUtf8(Utf8(Ctx->BootImagePath));
    options.BootInfoTable = BootInfoTable;
    // Must be asked before the next line moves former away.
    options.GrowInPlace = !former.empty();
    PreparedFiles = TFilesSource::Plan(std::move(root), options, &FilesError, std::move(former));
    return PreparedFiles != nullptr;
}

int64_t TZavBurnerPro::GetPreparedBytes() const {
    return PreparedFiles ? PreparedFiles->Size() : 0;
}

bool TZavBurnerPro::BurnFiles() {
    if (!PreparedFiles) {
        FilesError = "No files are prepared.";
        return false;
    }
    // Taking the source empties PreparedFiles, so one preparation serves one burn; a second call
    // without preparing again fails.
    std::shared_ptr<TImageSource> source = TakePreparedFiles();
    return source && BurnImageSource(std::move(source));
}

std::shared_ptr<TImageSource> TZavBurnerPro::TakePreparedFiles() {
    if (!PreparedFiles) {
        FilesError = "No files are prepared.";
        return nullptr;
    }
    // Only the plan is kept for VerifyFiles, and it has to be fetched before the move below leaves
    // PreparedFiles null.
    BurnedFiles = PreparedFiles->SharedPlan();
    return std::move(PreparedFiles);
}

bool TZavBurnerPro::VerifyFiles() {
    if (RefuseWhileJobRuns())
        return false;
    if (!BurnedFiles) {
        FilesError = "No data disc was written to read back.";
        return false;
    }
    // Clears a host error left by an earlier command, which GetHostFailure would otherwise report
    // for this job.
    Dev->HostError = 0;
    // The files are read afresh from the plan's first sector, and compared from the start sector
    // on, since an appended session does not begin at sector 0 of the disc.
    return StartSourceVerify(*Ctx, *Dev, TFilesSource::Again(BurnedFiles),
                             BurnedFiles->Layout.Options.StartSector, OnVerifyDone);
}

bool TZavBurnerPro::WriteFilesImage(const std::string &output,
                                    const std::function<void(int64_t, int64_t)> &progress) {
    // The preparation is used up however the writing ends; another image needs a new one.
    std::shared_ptr<TFilesSource> source = std::move(PreparedFiles);
    if (!source) {
        FilesError = "No files are prepared.";
        return false;
    }
    const std::filesystem::path path = PathFromUtf8(Utf8(output));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        FilesError = Utf8(output) + ": the image file cannot be created";
        return false;
    }
    std::vector<char> buffer(1 << 20);
    const int64_t total = source->Size();
    int64_t done = 0;
    std::string error;
    while (done < total) {
        const size_t n = source->Read(buffer.data(), buffer.size(), &error);
        if (n > 0 && !out.write(buffer.data(), std::streamsize(n)))
            error = Utf8(output) + ": the image file cannot be written";
        // Leaves before done is advanced, so a failed block is not counted and done stays below
        // total. A read of no bytes ends the loop as well, or it would never finish.
        if (!error.empty() || n == 0)
            break;
        done += int64_t(n);
        if (progress)
            progress(done, total);
    }
    source->Close();
    // Closing flushes what the stream still buffers, so a full disk may show only here; the
    // stream's state is therefore tested after it.
    out.close();
    if (done == total && error.empty() && out)
        return true;
    FilesError = error.empty() ? source->FailureText(error, done) : error;
    // A partial image is not left behind. A failure to remove it is ignored, so that FilesError
    // keeps the reason the writing failed.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
}
