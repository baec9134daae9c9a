// TZavBurnerPro: the burning engine's public face. It keeps the write settings, owns the
// burn context and the device record, forwards the drive queries, starts and stops jobs,
// and turns the jobs' completion messages into events on its owner's thread.
#pragma once
#include "component/front_end_types.h"
#include "engine/burn_figures.h"
#include "engine/burn_status.h"
#include "engine/qrxCDBurner.h"
#include "engine/qrxRead.h"
#include "engine/session_close.h"
#include "fs/qrxISO9660.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TFilesSource;
struct TFilesPlan;
struct TFsNode;

class TZavBurnerPro {
  public:
    // The hidden message window exists only when the component has an owner.
    explicit TZavBurnerPro(void *owner);
    // Aborts a running job and waits for its threads before the records go away.
    ~TZavBurnerPro();
    TZavBurnerPro(const TZavBurnerPro &) = delete;
    TZavBurnerPro &operator=(const TZavBurnerPro &) = delete;

    // Published properties.
    bool GetBurnProof() const;
    void SetBurnProof(bool value);
    bool GetTestWrite() const;
    void SetTestWrite(bool value);
    bool GetFinalizeDisc() const;
    void SetFinalizeDisc(bool value);
    bool GetReplaceFile() const;
    void SetReplaceFile(bool value);
    std::string GetVolumeID() const;
    void SetVolumeID(const std::string &value);
    uint32_t GetCacheSize() const;
    void SetCacheSize(uint32_t megabytes);
    bool GetJolietFileSystem() const;
    void SetJolietFileSystem(bool value);
    bool GetISO9660v1999FS() const;
    void SetISO9660v1999FS(bool value);
    bool GetUDFBridge() const;
    void SetUDFBridge(bool value);
    std::string GetVersion() const;
    std::string GetBootImage() const;
    void SetBootImage(const std::string &path);
    // A data disc without a boot image; SetBootImage leaves the setting as it was for "".
    void ClearBootImage();

    // Events, raised by WndProc on the thread that pumps the message window.
    TEraseDoneEvent OnEraseDone;
    TWriteDoneEvent OnWriteDone;
    TVerifyDoneEvent OnVerifyDone;

    // Drives and media.
    // The virtual recorder ("virtual:MEDIUM:FILE") that the next scan lists first, in place of
    // the default one. False, with a one-line reason, when the address is malformed
    // (*malformed) or its disc cannot be used; the scan then keeps what it listed before.
    bool SetScanVirtualDrive(const std::string &address, std::string *reason, bool *malformed);
    bool ScanDevices();
    uint8_t GetDeviceCount();
    std::string GetDeviceName(uint8_t index);
    bool SelectDevice(uint8_t index);
    bool IsDeviceReady();
    bool CanWrite();
    uint8_t GetDiscType();
    bool IsDiscErasable();
    uint16_t GetMaxWriteSpeed();
    uint16_t GetCurrentWriteSpeed();
    bool SetSpeed(uint8_t readSpeed, uint16_t writeSpeed);
    bool SynchronizeCache();
    bool EjectDisc(bool immediate);
    // Beyond the window's needs, for front ends that describe the disc and the drive.
    uint16_t GetSessionCount();
    uint16_t GetLastTrackNumber();
    uint16_t GetCurrentReadSpeed();
    bool OffersUnderrunProtection();
    // Status, sessions, free space and volume label, asked of the drive (disc_layout.cpp);
    // the status NoDisc while a job runs.
    TDiscLayout GetDiscLayout();
    // The number of the disc's last session when a burn stopped before closing it (the
    // program killed, the power lost), 0 when it is not incomplete or a job runs; and the
    // line that says so (disc_close.cpp).
    uint16_t GetIncompleteSession();
    static std::string IncompleteSessionNote(uint16_t session);
    // Closes that session on this thread with the disc type's closing sequence, as the burn
    // would have; finalize closes the disc as well. A job running: DriveInUse.
    TCloseResult CloseSession(bool finalize);

    // Progress.
    uint16_t GetState();
    int32_t GetTotalSectors();
    int32_t GetWrittenSectors();
    uint32_t GetWriteSpeed();
    int32_t GetVerifyTotalSectors();
    int32_t GetVerifiedSectors();
    uint32_t GetVerifySpeed();
    std::string GetErrorText();

    // Jobs. One runs at a time: while one runs, a start returns False (GetErrorText says a job
    // is running) without a word to the drive, and so do the drive queries above, which
    // return False or 0 then; nothing waits for the running job.
    bool JobRunning() const;
    // What a start would answer now: True, with GetErrorText saying a job runs, while one
    // does. For front ends that ask the drive before they start a job.
    bool RefuseWhileJobRuns();
    bool BurnISOImage(const std::string &fileName);
    // As BurnISOImage, with the data read from a source instead of an image file.
    bool BurnImageSource(std::shared_ptr<TImageSource> source);
    // Data discs from files and folders. Each path (system code page) lands in the root under
    // its own name, a "DEST=PATH" at DEST. Lays out the disc with the file-system settings on
    // this thread; False, with GetFilesError saying why, for a path that cannot be read or
    // what no disc can hold.
    bool PrepareFiles(const std::vector<std::string> &paths);
    // As PrepareFiles, added to the disc in the drive: session N of the disc (0: the last) is
    // imported, and the new paths are merged into its folders (a name taken already is
    // replaced when ReplaceFile is set, refused otherwise). On a disc written in sessions the
    // new session starts at its next writable sector; a rewritable disc's one session grows in
    // place. Either way the new directories list both. A session that has a UDF volume gets
    // one again (GetUdfKept), so that UDF readers see the new files too. A session whose
    // files' data the disc did not all record is refused, naming them.
    bool PrepareAppend(const std::vector<std::string> &paths, uint8_t session);
    // As PrepareFiles with every entry of the folder: its contents make the disc's root.
    bool PrepareFolderContents(const std::string &folder);
    // As PrepareAppend with every entry of the folder.
    bool PrepareFolderAppend(const std::string &folder, uint8_t session);
    // The last prepared addition carries a UDF bridge that UDFBridge did not ask for: the
    // disc's session had one.
    bool GetUdfKept() const { return UdfKept; }
    // The size of the prepared disc's data; 0 when none is prepared.
    int64_t GetPreparedBytes() const;
    // Burns the prepared disc as BurnISOImage burns an image; the preparation is used up.
    bool BurnFiles();
    // For a burn of the prepared disc elsewhere (to several drives): the preparation, used up
    // (null when none), which VerifyFiles then reads back as after BurnFiles.
    std::shared_ptr<TImageSource> TakePreparedFiles();
    // Lets VerifyFiles read back the data disc that `from` prepared and gave away.
    void ShareBurnedFiles(const TZavBurnerPro &from) { BurnedFiles = from.BurnedFiles; }
    // A burn from a source shared with other burns keeps only a few blocks of its own: the
    // shared ring is its cache. Until the next SetCacheSize.
    void UseStagingCache();
    // Writes the prepared disc to an image file on this thread instead, reporting the bytes
    // written as it goes. False, with GetFilesError, when a file or the output fails; what
    // was written of the output is removed then.
    bool WriteFilesImage(const std::string &output,
                         const std::function<void(int64_t done, int64_t total)> &progress);
    // Starts reading back the data disc that BurnFiles wrote, comparing every sector with the
    // file system made again and the files read afresh. False when no data disc was burned;
    // else the outcome arrives with OnVerifyDone.
    bool VerifyFiles();
    std::string GetFilesError() const { return FilesError; }
    // Whether a data disc's boot image carries the boot information table (bytes 8-63 of the
    // disc's copy); off by default, since it changes the image's bytes.
    bool GetBootInfoTable() const { return BootInfoTable; }
    void SetBootInfoTable(bool value) { BootInfoTable = value; }
    // Starts erasing the disc (quick: the short form). True unless a job runs: the outcome
    // arrives with OnEraseDone.
    bool EraseDisc(bool quick);
    // Starts reading back every file of the imported session. True unless a job runs: the
    // outcome arrives with OnVerifyDone.
    bool VerifyDisc();
    // Starts comparing the disc, from sector 0, with the image file. False when the file
    // cannot be opened or is empty (GetErrorText tells why); else the outcome arrives with
    // OnVerifyDone.
    bool VerifyDisc(const std::string &imageFile);
    // SHA-256 digests in lowercase hex, "" when the last job made none (disc_digest.cpp).
    // The image's, or the generated disc's data, once the last burn had read all of it.
    std::string GetImageSha256() const;
    // What the last verify against an image (or VerifyDiscDigest) read back from the disc,
    // over the image's length, once it had read all of it.
    std::string GetDiscSha256() const;
    // Starts reading the disc from sector 0 over `bytes` (the last sector cut there) for its
    // digest alone; as VerifyDisc(imageFile) otherwise.
    bool VerifyDiscDigest(int64_t bytes);
    // The bytes a digest of the disc covers when the image is gone: the volume space of the
    // ISO 9660 primary descriptor at sector 16, else up to the end of the last session's
    // first track; 0 when the disc tells neither or a job runs.
    int64_t GetDiscDataBytes();
    // The disc read. Starts copying the disc from sector 0 to the end of its last session
    // (session N, or with Whole every recorded sector) into the image file of the request, with the
    // map of what could not be read beside it (ReadMapPath). False, with GetErrorText saying why,
    // when a job runs, the disc holds nothing to read or the output may not be written; else the
    // outcome arrives with OnReadDone, which says failed only for a read that stopped
    // (aborted, the drive lost, the output unwritable): unreadable sectors are counted.
    TReadDoneEvent OnReadDone;
    bool ReadDisc(const TDiscReadRequest &request);
    int64_t GetReadTotalSectors();
    int64_t GetReadSectors();
    int64_t GetUnreadableSectors();
    uint32_t GetReadSpeed();
    static std::string ReadMapPath(const std::string &output);

    // Reads the ISO 9660 directory of a session on the disc (0: the last one that is not
    // empty) into the imported tree, below the directory that the path names, on this
    // thread. Returns the session number used; 0, with nothing changed, while a job runs.
    uint16_t ImportSession(uint8_t session, const std::string &path);
    // How the last ImportSession ended, for front ends that explain an empty result.
    TImportOutcome GetImportOutcome() const { return ImportOutcome; }
    // What the last ImportSession could not read or take into the tree.
    const TPassedOver &GetPassedOver() const { return PassedOver; }
    // The files the last ImportSession took whose data the disc did not all record there.
    const TDamagedFiles &GetDamagedFiles() const { return DamagedFiles; }
    // The session number the last ImportSession used (0 when it refused to run).
    uint16_t GetImportedSession() const { return ImportedSession; }
    // Empties the imported tree (a root alone). False, with nothing changed, while a job runs.
    bool ResetImportedTree();
    void Abort();
    // Says that a burn or verify is about to be started: a pending abort is dropped, and an
    // abort from now on stops the job that the next start begins. The starts do it themselves;
    // a caller that can abort before it calls the start (a Ctrl-C handler) calls it first.
    void BeginJobCommand();

    // The hidden message window: jobs post to it; the owner pumps it on its own thread.
    TMessageQueue *MessageWindow() { return Window.get(); }
    // Takes every waiting message and passes it to WndProc.
    void ProcessMessages();
    void WndProc(const TMessage &message);

    // For front ends that show more than the window: none of these asks the drive.
    // The path of a listed drive ("" past the list), and whether it is the virtual recorder.
    std::string GetDevicePath(uint8_t index) const;
    bool IsVirtualDevice(uint8_t index) const;
    uint8_t GetSelectedDevice() const;
    // The disc type that the last query or burn start stored.
    uint8_t GetStoredDiscType() const;
    // The drive buffer's size and free bytes, as the running burn last read them.
    uint32_t GetBufferLength() const;
    uint32_t GetBufferFree() const;
    THostFailure GetHostFailure() const;
    // The explanation of the sense that ended the last burn; "" when none did.
    std::string GetFailedSenseText() const;
    // That sense in numbers; all zero when none ended the last burn.
    TSenseCode GetFailedSense() const;
    TBurnFigures GetBurnFigures() const;
    // The entries below the directory that the path (in the locale's encoding) names in the
    // imported tree; False, with no entry, when there is no such directory.
    bool GetImportedFiles(const std::string &path, std::vector<TListedFile> *files) const;
    // Where every command's trace line goes (nullptr: nowhere); for the whole process.
    static void SetTraceSink(void (*sink)(const char *line));
    // Drive addresses of the virtual recorder ("virtual:MEDIUM:FILE").
    static bool IsVirtualDriveAddress(const std::string &address);
    // The one the scan lists when the front end names none ("" for none).
    static std::string GetDefaultVirtualDrive();
    // False with a one-line reason when the recorder cannot be used; *malformed tells a badly
    // written address from a disc that cannot be opened.
    static bool CheckVirtualDriveAddress(const std::string &address, std::string *reason,
                                         bool *malformed);

    // Read access to the records themselves, beyond what the getters above give.
    const TSCSIDevice &Device() const { return *Dev; }
    const TBurnContext &Context() const { return *Ctx; }

  private:
    std::unique_ptr<TBurnContext> Ctx;
    std::unique_ptr<TSCSIDevice> Dev;
    std::unique_ptr<std::mutex> Lock;
    std::unique_ptr<TMessageQueue> Window;
    TImportOutcome ImportOutcome = TImportOutcome::NoSession;
    TPassedOver PassedOver;
    TDamagedFiles DamagedFiles;
    uint16_t ImportedSession = 0;
    bool UdfKept = false;
    std::shared_ptr<TFilesSource> PreparedFiles;
    std::shared_ptr<const TFilesPlan> BurnedFiles; // for the read-back after the burn
    std::string FilesError;
    bool BootInfoTable = false;
    // The text that GetErrorText gives next is the refusal's, until a job ends or is aborted.
    bool RefusedStart = false;

    bool AppendableAt(uint32_t *start, std::vector<uint8_t> *former);
    bool AppendTree(const std::vector<std::string> &arguments, uint8_t session);
    bool FolderArguments(const std::string &folder, std::vector<std::string> *arguments);
    // The host paths (UTF-8, PATH or DEST=PATH) merged into root, laid out from sector start;
    // with former (the disc's sector 16) a session that grows the disc in place. The disc's
    // volume identifier stays unless one is set; keepUdf adds the UDF bridge whatever the
    // setting, for a disc that has one.
    bool PrepareTree(const std::vector<std::string> &arguments, std::unique_ptr<TFsNode> root,
                     uint32_t start, std::vector<uint8_t> former = {},
                     const std::u16string &discVolumeId = {}, bool keepUdf = false);
};
