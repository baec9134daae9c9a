// The verify job: reads sectors back in blocks, compares them with the image when there is
// one, and ends at the first sector that differs or cannot be read.
#include "qrxVerify.h"

#include "burn_status.h"
#include "digest_pipe.h"
#include "image_file.h"
#include "image_file_source.h"
#include "job_timing.h"
#include "patient_read.h"
#include "scsi/transport.h"
#include "thread_priority.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr uint32_t SectorsPerRead = 32;
// The image is read a piece at a time, one piece ahead of the disc.
constexpr int64_t PieceBytes = int64_t(1024) * SectorSize;

// A run of sectors to read back: the image's, or one imported file's.
struct TSpan {
    uint32_t Start;
    uint32_t Sectors;
    int FileId; // its index in the file table; -1 for the image
};

// A piece of the image, zero-padded to whole sectors as the burn wrote it.
struct TPiece {
    std::vector<uint8_t> Bytes;
    bool Complete = false; // False: the source ended or failed before the piece did
    size_t Got = 0;
    std::string Error;
};

TPiece ReadPiece(TImageSource *source, int64_t bytes) {
    TPiece piece;
    piece.Bytes.assign(size_t(SectorsOf(bytes)) * SectorSize, 0);
    piece.Got = source->Read(piece.Bytes.data(), size_t(bytes), &piece.Error);
    piece.Complete = piece.Got == size_t(bytes);
    return piece;
}

class TVerifyDiscThread {
  public:
    // Starts the run over the spans, or over the image when one is given (the thread then
    // owns the file); kept in ctx.Threads.Verify.
    // The disc's digest covers digestBytes from the first sector read (none when negative).
    static void Create(TBurnContext &ctx, TSCSIDevice &dev, bool report, std::vector<TSpan> spans,
                       std::shared_ptr<TImageSource> image, uint32_t start, int64_t digestBytes) {
        std::unique_ptr<TVerifyDiscThread> thread(new TVerifyDiscThread(ctx, dev));
        thread->Report = report;
        thread->Spans = std::move(spans);
        thread->Image = std::move(image);
        thread->ImageStart = start;
        if (digestBytes >= 0)
            thread->Digest = std::make_unique<TDigestPipe>(digestBytes);
        ctx.Threads.Verify = std::thread([thread = std::move(thread)] {
            LowerThreadPriority();
            thread->Execute();
        });
    }

  private:
    TVerifyDiscThread(TBurnContext &ctx, TSCSIDevice &dev) : Context(ctx), Device(dev) {}

    void Execute() {
        // One open device for the whole run rather than one per block.
        bool closeAfter = Device.CloseAfterCommand;
        Device.CloseAfterCommand = false;
        if (Context.AbortRequested) // before a span without sectors could pass it by
            StopOnAbort();
        else if (Image)
            VerifyImage();
        else
            VerifyFiles();
        if (Image)
            Image->Close();
        if (Digest && !Failed)
            StoreDigest(Context, &TBurnContext::DiscSha256, Digest->Finish());
        if (closeAfter)
            CloseDevice(Device);
        Device.CloseAfterCommand = closeAfter;
        Complete();
    }

    bool VerifyFiles() {
        for (const TSpan &span : Spans)
            if (!VerifySpan(span, nullptr))
                return false;
        return true;
    }

    // The next piece is read while the drive reads the sectors of this one.
    bool VerifyImage() {
        auto readAhead = [this](int64_t bytes) {
            return std::async(std::launch::async, ReadPiece, Image.get(), bytes);
        };
        int64_t left = Image->Size(), delivered = 0;
        uint32_t lba = ImageStart;
        std::future<TPiece> next = readAhead(std::min(left, PieceBytes));
        while (left > 0) {
            int64_t bytes = std::min(left, PieceBytes);
            TPiece piece = next.get();
            left -= bytes;
            if (left > 0)
                next = readAhead(std::min(left, PieceBytes));
            if (!piece.Complete)
                return FailSource(piece.Error, delivered + int64_t(piece.Got));
            delivered += bytes;
            uint32_t sectors = uint32_t(SectorsOf(bytes));
            if (!VerifySpan({lba, sectors, -1}, piece.Bytes.data()))
                return false;
            lba += sectors;
        }
        return VerifyHead();
    }

    // A session grown in place is the disc's only through its head.
    bool VerifyHead() {
        const std::shared_ptr<const TInPlaceGrowth> growth = Image->Growth();
        if (!growth)
            return true;
        for (const TSectorPatch &patch : growth->Head) {
            const uint32_t sectors = uint32_t(patch.Data.size() / SectorSize);
            if (!VerifySpan({patch.Sector, sectors, -1}, patch.Data.data()))
                return false;
        }
        return true;
    }

    bool VerifySpan(const TSpan &span, const uint8_t *expected) {
        for (uint32_t done = 0; done < span.Sectors;) {
            if (Context.AbortRequested)
                return StopOnAbort();
            uint32_t n = std::min(SectorsPerRead, span.Sectors - done);
            const uint8_t *want = expected ? expected + size_t(done) * SectorSize : nullptr;
            if (!VerifyBlock(span.Start + done, n, want, span.FileId))
                return false;
            done += n;
        }
        return true;
    }

    // A block the drive refuses is read again sector by sector, so that the report names
    // the first bad sector and not the block's first. A drive that never became ready would
    // answer each sector alike: the block's first is named.
    bool VerifyBlock(uint32_t lba, uint32_t n, const uint8_t *want, int fileId) {
        TPatientRead r =
            ReadPatiently(Device, Context.AbortRequested, lba, uint16_t(n), Buffer.data());
        if (r == TPatientRead::Done)
            return Compare(lba, n, want, fileId);
        if (r == TPatientRead::Refused && n > 1) {
            for (uint32_t k = 0; k < n; ++k)
                if (!VerifyBlock(lba + k, 1, want ? want + size_t(k) * SectorSize : nullptr,
                                 fileId))
                    return false;
            return true;
        }
        if (r == TPatientRead::Aborted)
            return StopOnAbort();
        if (r == TPatientRead::Lost) {
            Context.ErrorDetail = TransportErrorText(Device.TransportError);
            return Fail(beDriveLost, {}, fileId);
        }
        return Fail(beVerifyUnreadable, UnreadableSectorText(Device, lba) + ".", fileId);
    }

    bool Compare(uint32_t lba, uint32_t n, const uint8_t *want, int fileId) {
        uint32_t k = 0;
        while (k < n && (!want || std::memcmp(&Buffer[size_t(k) * SectorSize],
                                              want + size_t(k) * SectorSize, SectorSize) == 0))
            ++k;
        if (Digest)
            Digest->Add(Buffer.data(), size_t(k) * SectorSize);
        Context.VerifiedSectors += int32_t(k);
        if (k == n)
            return true;
        char line[80];
        std::snprintf(line, sizeof line, "Sector %u differs from the image.", lba + k);
        return Fail(beVerifyDiffers, line, fileId);
    }

    bool StopOnAbort() {
        Context.State = bsAborting;
        Context.ErrorCode = beAborted;
        Failed = true;
        FileId = -1;
        return false;
    }

    bool Fail(int32_t code, const std::string &detail, int fileId) {
        if (HasDetailText(code))
            SetBurnError(Context, code, detail);
        else
            Context.ErrorCode = code;
        Failed = true;
        FileId = fileId;
        return false;
    }

    // An image file fails with its own text; another source names what it could not read.
    bool FailSource(const std::string &error, int64_t delivered) {
        std::string text = Image->FailureText(error, delivered);
        return text.empty() ? Fail(beReadFile, {}, -1) : Fail(beSourceFailed, text, -1);
    }

    void Complete() {
        std::unique_lock<std::mutex> guard;
        if (Context.Lock)
            guard = std::unique_lock<std::mutex>(*Context.Lock);
        Context.State = bsIdle;
        Context.JobActive = false;
        if (Report && Context.MessageWindow)
            Context.MessageWindow->Post(MsgVerifyDone, FileId, Failed ? 1 : 0);
    }

    TBurnContext &Context;
    TSCSIDevice &Device;
    bool Report = false;
    std::vector<TSpan> Spans;
    std::shared_ptr<TImageSource> Image;
    uint32_t ImageStart = 0; // the disc sector of the image's first
    std::vector<uint8_t> Buffer = std::vector<uint8_t>(SectorsPerRead * SectorSize);
    bool Failed = false;
    int FileId = -1;
    // Of the sectors read, in order, up to the image's length.
    std::unique_ptr<TDigestPipe> Digest;
};

// The file entries whose data lies on the disc, in file table order.
std::vector<TSpan> FileSpans(const TImportedTree &tree, int64_t *sectors) {
    std::vector<TSpan> spans;
    *sectors = 0;
    for (int i = 0; i < tree.FileCount; ++i) {
        const TFileEntry &e = *tree.FileTable[size_t(i)];
        if ((e.Attributes & FileAttributeDirectory) || !e.OnDisc || e.Size == 0)
            continue;
        uint64_t n = std::min<uint64_t>((e.Size + SectorSize - 1) / SectorSize, UINT32_MAX);
        spans.push_back({e.StartSector, uint32_t(n), i});
        *sectors += int64_t(n);
    }
    return spans;
}

void StartJob(TBurnContext &ctx, TSCSIDevice &dev, const TVerifyDoneEvent &handler,
              std::vector<TSpan> spans, std::shared_ptr<TImageSource> image, uint32_t start,
              int64_t sectors, int64_t digestBytes) {
    ctx.Threads.Join();
    ClearDigests(ctx);
    ctx.JobActive = true;
    ctx.State = bsVerifying;
    ResetThroughput(dev);
    ctx.VerifiedSectors = 0;
    ctx.VerifyTotalSectors = int32_t(std::min<int64_t>(sectors, INT32_MAX));
    ctx.VerifyDoneHandler = handler;
    TVerifyDiscThread::Create(ctx, dev, bool(handler), std::move(spans), std::move(image), start,
                              digestBytes);
}
} // namespace

// Whatever is pending from an earlier job, an abort from before the command included, is not
// this run's.
bool StartVerify(TBurnContext &ctx, TSCSIDevice &dev, const TVerifyDoneEvent &handler) {
    TakeJobCommand(ctx);
    int64_t sectors = 0;
    std::vector<TSpan> spans = FileSpans(ctx.Tree, &sectors);
    StartJob(ctx, dev, handler, std::move(spans), nullptr, 0, sectors, -1);
    return true;
}

bool StartImageVerify(TBurnContext &ctx, TSCSIDevice &dev, const char *fileName,
                      const TVerifyDoneEvent &handler) {
    TakeJobCommand(ctx);
    std::FILE *image = OpenImageFile(fileName);
    if (!image) {
        ctx.ErrorCode = beOpenFile;
        return false;
    }
    // As for a burn: an empty file, a /proc file or a device of size 0 proves nothing.
    int64_t bytes = ImageFileSize(image);
    if (bytes == 0) {
        ctx.ErrorCode = beEmptyVerifyImage;
        CloseImageFile(image);
        return false;
    }
    StartJob(ctx, dev, handler, {}, std::make_shared<TImageFileSource>(image, fileName), 0,
             SectorsOf(bytes), bytes);
    return true;
}

bool StartSourceVerify(TBurnContext &ctx, TSCSIDevice &dev, std::shared_ptr<TImageSource> source,
                       uint32_t start, const TVerifyDoneEvent &handler) {
    TakeJobCommand(ctx);
    if (!source || source->Size() <= 0) {
        ctx.ErrorCode = beEmptyVerifyImage;
        return false;
    }
    int64_t sectors = SectorsOf(source->Size());
    if (const std::shared_ptr<const TInPlaceGrowth> growth = source->Growth())
        for (const TSectorPatch &patch : growth->Head)
            sectors += int64_t(patch.Data.size() / SectorSize);
    const int64_t bytes = source->Size();
    StartJob(ctx, dev, handler, {}, std::move(source), start, sectors, bytes);
    return true;
}

bool StartDigestVerify(TBurnContext &ctx, TSCSIDevice &dev, int64_t bytes,
                       const TVerifyDoneEvent &handler) {
    TakeJobCommand(ctx);
    const int64_t sectors = SectorsOf(bytes);
    if (sectors <= 0 || sectors > UINT32_MAX) {
        ctx.ErrorCode = beEmptyVerifyImage;
        return false;
    }
    StartJob(ctx, dev, handler, {{0, uint32_t(sectors), -1}}, nullptr, 0, sectors, bytes);
    return true;
}
