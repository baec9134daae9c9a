// TZavBurnerPro: settings, drive queries, job starts and the events of the message window.
#include "qrxZavBPro.h"

#include "engine/image_file.h"
#include "engine/qrxCDBurner.h"
#include "engine/qrxErase.h"
#include "engine/qrxVerify.h"
#include "fs/locale_text.h"
#include "fs/qrxTree.h"
#include "scsi/transport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {
constexpr uint32_t MiB = 1048576;
constexpr uint32_t MaxCacheMegabytes = 2047; // the largest whose byte count fits 32 bits
constexpr size_t MaxBootImagePath = 2047;
constexpr size_t MaxVolumeIDWide = 31;
constexpr size_t MaxImportPath = 2047;

static_assert(ImportStateRunning == bsImportingSession && ImportStateIdle == bsIdle);

bool IsBootImageSize(int64_t size) {
    return size == 2048 || size == 1228800 || size == 1474560 || size == 2949120;
}

int64_t FileSizeOf(const std::string &path) {
    std::FILE *f = OpenImageFile(path.c_str());
    if (!f)
        return -1;
    int64_t size = ImageFileSize(f);
    CloseImageFile(f);
    return size;
}

// The job counts sectors in 64 bits; the properties are Integers.
int32_t Saturated(int64_t sectors) { return int32_t(std::min<int64_t>(sectors, INT32_MAX)); }

// KB/s in 32 bits: a BD at 16x (about 70,000 KB/s) and a fast virtual recorder pass the 64 MiB/s
// that a Word would hold.
uint32_t ReportSpeed(const TSCSIDevice &dev, uint32_t &memo) {
    auto now = uint32_t(std::min(std::ceil(GetThroughput(dev) / 1024.0), double(UINT32_MAX)));
    uint32_t previous = memo;
    memo = now;
    return previous;
}
} // namespace

TZavBurnerPro::TZavBurnerPro(void *owner)
    : Ctx(std::make_unique<TBurnContext>()), Dev(std::make_unique<TSCSIDevice>()),
      Lock(std::make_unique<std::mutex>()) {
    Ctx->Lock = Lock.get();
    Ctx->Sender = this;
    SetBurnProof(true);
    SetTestWrite(false);
    SetFinalizeDisc(false);
    SetReplaceFile(false);
    SetCacheSize(32);
    SetJolietFileSystem(true);
    SetUDFBridge(false);
    SetBootImage("");
    if (owner) {
        Window = std::make_unique<TMessageQueue>();
        Ctx->MessageWindow = Window.get();
        Dev->NotifyWindow = Window.get();
    }
    Dev->CloseAfterCommand = true;
    ResetTree(Ctx->Tree);
}

TZavBurnerPro::~TZavBurnerPro() {
    // The state cannot tell whether a job still runs (its write thread may not have set it
    // yet); aborting a job that has ended does no harm here.
    if (Ctx->Threads.Joinable()) {
        Abort();
        Ctx->Threads.Join();
    }
    CloseDevice(*Dev);
    FreeTree(Ctx->Tree);
}

bool TZavBurnerPro::GetBurnProof() const { return Dev->BurnProof; }
void TZavBurnerPro::SetBurnProof(bool value) { Dev->BurnProof = value; }
bool TZavBurnerPro::GetTestWrite() const { return Dev->TestWrite; }
void TZavBurnerPro::SetTestWrite(bool value) { Dev->TestWrite = value; }
bool TZavBurnerPro::GetFinalizeDisc() const { return Dev->FinalizeDisc; }
void TZavBurnerPro::SetFinalizeDisc(bool value) { Dev->FinalizeDisc = value; }
bool TZavBurnerPro::GetReplaceFile() const { return Ctx->ReplaceFile; }
void TZavBurnerPro::SetReplaceFile(bool value) { Ctx->ReplaceFile = value; }
void TZavBurnerPro::UseStagingCache() { Ctx->CacheBytes = 4 * CacheBlockSize; }
bool TZavBurnerPro::GetJolietFileSystem() const { return Ctx->JolietFileSystem; }
void TZavBurnerPro::SetJolietFileSystem(bool value) { Ctx->JolietFileSystem = value; }
bool TZavBurnerPro::GetISO9660v1999FS() const { return Ctx->ISO9660v1999FS; }
void TZavBurnerPro::SetISO9660v1999FS(bool value) { Ctx->ISO9660v1999FS = value; }
bool TZavBurnerPro::GetUDFBridge() const { return Ctx->UDFBridge; }
void TZavBurnerPro::SetUDFBridge(bool value) { Ctx->UDFBridge = value; }
std::string TZavBurnerPro::GetVersion() const { return "1.21(RC2), built 20081020"; }

std::string TZavBurnerPro::GetVolumeID() const { return Ctx->VolumeID; }
void TZavBurnerPro::SetVolumeID(const std::string &value) {
    Ctx->VolumeID = value;
    Ctx->VolumeIDWide = FromSystemCodePage(value).substr(0, MaxVolumeIDWide);
}

// Sizes whose byte count would not fit 32 bits are held at the largest that does.
uint32_t TZavBurnerPro::GetCacheSize() const { return uint32_t(Ctx->CacheBytes) >> 20; }
void TZavBurnerPro::SetCacheSize(uint32_t megabytes) {
    if (megabytes > MaxCacheMegabytes)
        megabytes = MaxCacheMegabytes;
    SetCacheBytes(*Ctx, int32_t(megabytes * MiB));
}

std::string TZavBurnerPro::GetBootImage() const { return Ctx->BootImagePath; }
void TZavBurnerPro::SetBootImage(const std::string &path) {
    if (path.empty() || path.size() > MaxBootImagePath || !IsBootImageSize(FileSizeOf(path)))
        return;
    int64_t size = FileSizeOf(path);
    bool keep = IsBootImageSize(size);
    Ctx->BootImagePath = keep ? path : std::string();
    Ctx->BootImageSize = keep ? size : 0;
}
void TZavBurnerPro::ClearBootImage() {
    Ctx->BootImagePath.clear();
    Ctx->BootImageSize = 0;
}

bool TZavBurnerPro::SetScanVirtualDrive(const std::string &address, std::string *reason,
                                        bool *malformed) {
    if (!CheckVirtualDrive(address, reason, malformed))
        return false;
    ::SetScanVirtualDrive(address.c_str());
    return true;
}

// The running job's thread uses the device record (its open handle, its buffers): the
// queries leave it alone until the job has ended.
bool TZavBurnerPro::ScanDevices() { return !JobRunning() && ::ScanDevices(*Dev); }
uint8_t TZavBurnerPro::GetDeviceCount() { return ::GetDeviceCount(*Dev); }
std::string TZavBurnerPro::GetDeviceName(uint8_t index) {
    const char *name = ::GetDeviceName(*Dev, index);
    return name ? name : "";
}
bool TZavBurnerPro::SelectDevice(uint8_t index) {
    return !JobRunning() && ::SelectDevice(*Dev, index);
}
bool TZavBurnerPro::IsDeviceReady() { return !JobRunning() && TestUnitReady(*Dev); }
// The drive writes, and the disc in it can take data.
bool TZavBurnerPro::CanWrite() { return !JobRunning() && ::CanWrite(*Dev) && DiscTakesData(*Dev); }
uint8_t TZavBurnerPro::GetDiscType() { return JobRunning() ? 0 : ::GetDiscType(*Dev); }
bool TZavBurnerPro::IsDiscErasable() { return !JobRunning() && ::IsDiscErasable(*Dev); }
uint16_t TZavBurnerPro::GetMaxWriteSpeed() { return JobRunning() ? 0 : ::GetMaxWriteSpeed(*Dev); }
uint16_t TZavBurnerPro::GetCurrentWriteSpeed() {
    return JobRunning() ? 0 : ::GetCurrentWriteSpeed(*Dev);
}
bool TZavBurnerPro::SetSpeed(uint8_t readSpeed, uint16_t writeSpeed) {
    return !JobRunning() && ::SetSpeed(*Dev, readSpeed, writeSpeed);
}
bool TZavBurnerPro::SynchronizeCache() { return !JobRunning() && ::SynchronizeCache(*Dev, true); }
bool TZavBurnerPro::EjectDisc(bool immediate) {
    return !JobRunning() && EjectMedium(*Dev, immediate);
}
uint16_t TZavBurnerPro::GetSessionCount() { return JobRunning() ? 0 : ::GetSessionCount(*Dev); }
uint16_t TZavBurnerPro::GetLastTrackNumber() {
    return JobRunning() ? 0 : ::GetLastTrackNumber(*Dev);
}
uint16_t TZavBurnerPro::GetCurrentReadSpeed() {
    return JobRunning() ? 0 : ::GetCurrentReadSpeed(*Dev);
}
bool TZavBurnerPro::OffersUnderrunProtection() {
    return !JobRunning() && ::OffersUnderrunProtection(*Dev);
}

uint16_t TZavBurnerPro::GetState() { return Ctx->State; }
int32_t TZavBurnerPro::GetTotalSectors() { return Saturated(Ctx->TotalSectors); }
int32_t TZavBurnerPro::GetWrittenSectors() { return Saturated(Ctx->WrittenSectors); }
uint32_t TZavBurnerPro::GetWriteSpeed() { return ReportSpeed(*Dev, Dev->WriteSpeedReport); }
int32_t TZavBurnerPro::GetVerifyTotalSectors() { return Ctx->VerifyTotalSectors; }
int32_t TZavBurnerPro::GetVerifiedSectors() { return Ctx->VerifiedSectors; }
uint32_t TZavBurnerPro::GetVerifySpeed() { return ReportSpeed(*Dev, Dev->ReadSpeedReport); }
std::string TZavBurnerPro::GetErrorText() {
    if (std::exchange(RefusedStart, false))
        return "Another job is running: wait for its end or abort it";
    return BuildErrorText(*Ctx, *Dev);
}

// The job sets JobActive while it runs and clears it before it posts its end: a job whose
// flag is clear has ended, so that the start's join of its threads does not wait.
bool TZavBurnerPro::JobRunning() const { return Ctx->JobActive; }

// The running job's pending error stays its own: the refusal is told apart.
bool TZavBurnerPro::RefuseWhileJobRuns() {
    RefusedStart = JobRunning();
    return RefusedStart;
}

// Each job starts with no host failure of the virtual recorder on record.
bool TZavBurnerPro::BurnISOImage(const std::string &fileName) {
    if (RefuseWhileJobRuns())
        return false;
    Dev->HostError = 0;
    return StartImageBurn(*Ctx, *Dev, fileName.c_str(), OnWriteDone);
}

bool TZavBurnerPro::BurnImageSource(std::shared_ptr<TImageSource> source) {
    if (RefuseWhileJobRuns())
        return false;
    Dev->HostError = 0;
    return StartSourceBurn(*Ctx, *Dev, std::move(source), OnWriteDone);
}

bool TZavBurnerPro::EraseDisc(bool quick) {
    if (RefuseWhileJobRuns())
        return false;
    Dev->HostError = 0;
    return StartErase(*Ctx, *Dev, quick, OnEraseDone);
}

bool TZavBurnerPro::VerifyDisc() {
    if (RefuseWhileJobRuns())
        return false;
    Dev->HostError = 0;
    return StartVerify(*Ctx, *Dev, OnVerifyDone);
}

bool TZavBurnerPro::VerifyDisc(const std::string &imageFile) {
    if (RefuseWhileJobRuns())
        return false;
    Dev->HostError = 0;
    return StartImageVerify(*Ctx, *Dev, imageFile.c_str(), OnVerifyDone);
}

bool TZavBurnerPro::ReadDisc(const TDiscReadRequest &request) {
    if (RefuseWhileJobRuns())
        return false;
    Dev->HostError = 0;
    return StartDiscRead(*Ctx, *Dev, request, OnReadDone);
}
int64_t TZavBurnerPro::GetReadTotalSectors() { return Ctx->ReadTotalSectors; }
int64_t TZavBurnerPro::GetReadSectors() { return Ctx->ReadDoneSectors; }
int64_t TZavBurnerPro::GetUnreadableSectors() { return Ctx->UnreadableSectors; }
uint32_t TZavBurnerPro::GetReadSpeed() { return ReportSpeed(*Dev, Dev->ReadSpeedReport); }
std::string TZavBurnerPro::ReadMapPath(const std::string &output) { return RescueMapPath(output); }

// A running job uses the drive and WriteBuffer that the import would read through.
uint16_t TZavBurnerPro::ImportSession(uint8_t session, const std::string &path) {
    PassedOver = {};
    DamagedFiles = {};
    ImportedSession = 0;
    if (Ctx->JobActive) {
        ImportOutcome = TImportOutcome::RefusedJobBusy;
        return 0;
    }
    TImportTarget target{Ctx->Tree, Ctx->State, Ctx->WriteBuffer};
    ImportedSession =
        ImportVolume(target, *Dev, session, FromSystemCodePage(path).substr(0, MaxImportPath),
                     &ImportOutcome, &PassedOver, &DamagedFiles);
    return ImportedSession;
}

// A verify walks the tree on its own thread.
bool TZavBurnerPro::ResetImportedTree() {
    if (Ctx->JobActive)
        return false;
    ResetTree(Ctx->Tree);
    return true;
}

void TZavBurnerPro::Abort() {
    RefusedStart = false;
    Ctx->ErrorCode = beAborted;
    Ctx->State = bsAborting;
    Ctx->AbortRequested = true;
    // The job's threads also see the flag within their longest wait; this wakes them now.
    Ctx->CacheChanged.notify_all();
}

// A command given while a job runs is refused; it must not take the running job's abort.
void TZavBurnerPro::BeginJobCommand() {
    if (!JobRunning())
        ::BeginJobCommand(*Ctx);
}

void TZavBurnerPro::ProcessMessages() {
    if (!Window)
        return;
    TMessage message;
    while (Window->Take(&message))
        WndProc(message);
}

// A job's end is told with the job's own error, not with a refusal not yet read.
void TZavBurnerPro::WndProc(const TMessage &m) {
    if (m.Msg == MsgEraseDone || m.Msg == MsgWriteDone || m.Msg == MsgVerifyDone ||
        m.Msg == MsgReadDone)
        RefusedStart = false;
    switch (m.Msg) {
    case MsgEraseDone:
        if (OnEraseDone)
            OnEraseDone(this, 0, m.LParam != 0);
        break;
    case MsgWriteDone:
        if (OnWriteDone)
            OnWriteDone(this, 0, m.LParam != 0);
        break;
    case MsgVerifyDone:
        if (OnVerifyDone)
            OnVerifyDone(this, 0, int(m.WParam), m.LParam != 0);
        break;
    case MsgReadDone:
        if (OnReadDone)
            OnReadDone(this, 0, m.LParam != 0);
        break;
    default: break;
    }
}
