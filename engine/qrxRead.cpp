// The disc read: large READ (10) transfers, a failed one read again in halves down to single
// sectors, each of those tried again a given number of times; what stays unreadable is
// written as zeros and listed in the map.
#include "qrxRead.h"

#include "burn_status.h"
#include "digest_pipe.h"
#include "job_timing.h"
#include "patient_read.h"
#include "read_extent.h"
#include "read_output.h"
#include "rescue_map.h"
#include "scsi/transport.h"
#include "sha256.h"
#include "thread_priority.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace {
// Buffer and ZeroBlock are both sized by this, so no piece handed to Read or hashed as zeros may
// be longer.
constexpr uint32_t SectorsPerRead = 32;
// The map is written again after this much time has passed, so that a read that is killed
// leaves one close to where it was.
constexpr auto MapInterval = std::chrono::seconds(1);

// Copies one extent of the disc into the output. Execute walks the unfinished runs, ReadRun cuts
// them into pieces, and Store or PassGap accounts for each piece in file, digest, map and
// counters. A step that returns false has already set Failed and the pending error, so callers
// only pass the false upwards.
class TDiscReadThread {
  public:
    struct TSetup {
        TReadExtent Extent;
        TRescueMap Map;
        std::unique_ptr<TReadOutput> Output;
        std::string OutputPath;
        std::string MapPath;
        int Retries = 0;
    };

    // The lambda owns the thread object, which therefore lives until Execute returns. Context and
    // device are held by reference and must outlive the thread.
    static void Create(TBurnContext &ctx, TSCSIDevice &dev, TSetup setup) {
        std::unique_ptr<TDiscReadThread> thread(new TDiscReadThread(ctx, dev, std::move(setup)));
        ctx.Threads.Read = std::thread([thread = std::move(thread)] {
            LowerThreadPriority();
            thread->Execute();
        });
    }

  private:
    TDiscReadThread(TBurnContext &ctx, TSCSIDevice &dev, TSetup setup)
        : Context(ctx), Device(dev), S(std::move(setup)) {}

    void Execute() {
        bool closeAfter = Device.CloseAfterCommand;
        Device.CloseAfterCommand = false;
        // A read from the start meets every sector in order: it is hashed as it goes.
        if (S.Map.Count(TSectorStatus::Untried) == S.Map.Sectors())
            Digest = std::make_unique<TDigestPipe>(S.Map.Sectors() * SectorSize);
        // Written before the first read, so that a map lies beside the output from the start; this
        // also starts the save interval.
        SaveMap();
        for (const TMapRun &run : S.Map.Unfinished())
            if (!ReadRun(run))
                break;
        // Close runs even after a failure, but its own error is reported only when no earlier one
        // is pending. It must come before StoreImageDigest, which may read the finished file.
        if (!S.Output->Close() && !Failed)
            Fail("The image could not be written: " + S.Output->Error());
        if (!Failed)
            StoreImageDigest();
        // Runs after a failure or an abort too: the saved map is what a later resume continues
        // from.
        FinishMap();
        if (closeAfter)
            CloseDevice(Device);
        // Put back before Complete, which declares the job over and the device free for other
        // commands.
        Device.CloseAfterCommand = closeAfter;
        Complete();
    }

    // Aborts are checked and the map is saved only between pieces.
    bool ReadRun(const TMapRun &run) {
        for (int64_t done = 0; done < run.Count;) {
            if (Context.AbortRequested)
                return StopOnAbort();
            const int64_t at = run.Start + done, left = run.Count - done;
            const TSectorGap *gap = GapAt(at);
            // A piece lies either wholly inside a gap or wholly outside. A run of 100 sectors from
            // 0 with a gap of 20 at 40 becomes reads of 32 and 8, the gap of 20, then reads of 32
            // and 8.
            const int64_t n =
                gap ? std::min(left, gap->Start + gap->Count - at)
                    : std::min({int64_t(SectorsPerRead), left, NextGapStart(at) - at});
            if (gap ? !PassGap(at, n) : !ReadPiece(at, uint32_t(n)))
                return false;
            done += n;
            if (std::chrono::steady_clock::now() - LastSaved >= MapInterval)
                SaveMap();
        }
        return true;
    }

    // index: the first sector's place in the image.
    bool ReadPiece(int64_t index, uint32_t n) {
        const uint32_t lba = S.Extent.Start + uint32_t(index);
        TPatientRead r = Read(lba, n);
        // Only a sector read alone is retried; a longer piece is split at once. With Retries at 3
        // a bad sector gets four calls of Read.
        for (int retry = 0; r == TPatientRead::Refused && n == 1 && retry < S.Retries; ++retry)
            r = Read(lba, n);
        if (r == TPatientRead::Done) {
            // Patched in Buffer before Store, so that the file and the digest get the same bytes.
            PutLastDescriptors(index, n);
            return Store(index, n, Buffer.data(), TSectorStatus::Finished);
        }
        // The first half is finished before the second begins, which keeps the digest in disc
        // order. If only sector 5 of 32 is bad, the refused reads are 0-31, 0-15, 0-7, 4-7, 4-5
        // and 5, and the other 31 sectors are still stored as read.
        if (r == TPatientRead::Refused && n > 1)
            return ReadPiece(index, n / 2) && ReadPiece(index + n / 2, n - n / 2);
        if (r == TPatientRead::Refused) {
            ++Context.UnreadableSectors;
            // ReadRun writes the map once the whole piece is through, when this sector is already
            // marked.
            SaveMapSoon();
            return Store(index, 1, Zeros.data(), TSectorStatus::Unreadable);
        }
        if (r == TPatientRead::Aborted)
            return StopOnAbort();
        // Neither a lost drive nor an abort marks the sectors of this piece, so a resume asks for
        // them again.
        if (r == TPatientRead::Lost) {
            Context.ErrorDetail = TransportErrorText(Device.TransportError);
            Context.ErrorCode = beDriveLost;
            Failed = true;
            return false;
        }
        // A refused piece never gets here, as it was split or stored as zeros above. What is left
        // ends the whole read.
        return Fail(UnreadableSectorText(Device, lba));
    }

    // The read sectors from index on that fall on sector 16 and the ones after it get the
    // last session's volume descriptors.
    void PutLastDescriptors(int64_t index, uint32_t n) {
        constexpr int64_t First = 16;
        const std::vector<uint8_t> &set = S.Extent.Descriptors;
        const int64_t count = int64_t(set.size() / SectorSize);
        // Only the overlap of the piece and the set is copied. With a set of 3 sectors, a piece of
        // 32 from index 0 is patched at its sectors 16 to 18, a piece of 8 from index 16 at its
        // first three. An empty set copies nothing.
        for (int64_t i = std::max(index, First); i < std::min(index + n, First + count); ++i)
            std::copy_n(set.begin() + (i - First) * SectorSize, SectorSize,
                        Buffer.begin() + (i - index) * SectorSize);
    }

    const TSectorGap *GapAt(int64_t index) const {
        for (const TSectorGap &g : S.Extent.Gaps)
            if (index >= g.Start && index < g.Start + g.Count)
                return &g;
        return nullptr;
    }

    // Returns the first match in list order, so the gaps must be sorted by start. Without a
    // further gap the huge result leaves the piece length to the other limits.
    int64_t NextGapStart(int64_t index) const {
        for (const TSectorGap &g : S.Extent.Gaps)
            if (g.Start > index)
                return g.Start;
        return INT64_MAX;
    }

    // Between sessions there is nothing to read: the image keeps the zeros it was sized
    // with, and the map calls the sectors finished, so that a resume never asks for them.
    bool PassGap(int64_t index, int64_t n) {
        // The digest must cover the gap's zeros as well, fed in parts no longer than ZeroBlock: 70
        // sectors go in as 32, 32 and 6.
        for (int64_t left = n; Digest && left > 0;) {
            const int64_t part = std::min<int64_t>(left, SectorsPerRead);
            Digest->Add(ZeroBlock.data(), size_t(part) * SectorSize);
            left -= part;
        }
        S.Map.Mark(index, n, TSectorStatus::Finished);
        Position = index + n;
        // Gap sectors are part of ReadTotalSectors, so they have to count as done.
        Context.ReadDoneSectors += n;
        return true;
    }

    // Each call overwrites Buffer from its start, so a piece must be stored before the next read.
    TPatientRead Read(uint32_t lba, uint32_t n) {
        return ReadPatiently(Device, Context.AbortRequested, lba, uint16_t(n), Buffer.data());
    }

    bool Store(int64_t index, uint32_t n, const uint8_t *data, TSectorStatus status) {
        // The write comes before the mark, so that a saved map never lists a sector the output has
        // not accepted.
        if (!S.Output->WriteAt(index * SectorSize, data, size_t(n) * SectorSize))
            return Fail("The image could not be written: " + S.Output->Error());
        if (Digest)
            Digest->Add(data, size_t(n) * SectorSize);
        S.Map.Mark(index, n, status);
        Position = index + n;
        Context.ReadDoneSectors += n;
        return true;
    }

    // A resumed read wrote only some sectors: its image is hashed from the file.
    void StoreImageDigest() {
        std::string hex, why;
        if (Digest)
            hex = Digest->Finish();
        else if (!FileSha256(S.OutputPath, &hex, &why))
            hex.clear();
        // An empty digest means failure on both paths, and it fails the read even though the image
        // was written.
        if (hex.empty())
            Fail("No SHA-256 of " + S.OutputPath + ": " +
                 (why.empty() ? "the system's library made none" : why));
        else
            StoreDigest(Context, &TBurnContext::ImageSha256, hex);
    }

    void SaveMapSoon() { LastSaved = {}; }

    void SaveMap() {
        // Set before the save, whose result is ignored: a map that cannot be written is tried
        // again after the interval, and only FinishMap reports it.
        LastSaved = std::chrono::steady_clock::now();
        SaveRescueMap(S.MapPath, S.Map.Format(Position, false));
    }

    // A map whose sectors were all read has nothing more to tell.
    void FinishMap() {
        if (S.Map.Count(TSectorStatus::Finished) == S.Map.Sectors()) {
            // With an error code remove does not throw, and a map that stays behind does not
            // change the outcome.
            std::error_code ec;
            std::filesystem::remove(S.MapPath, ec);
            return;
        }
        // True once no sector is untried, even if some proved unreadable.
        const bool tried = S.Map.Count(TSectorStatus::Untried) == 0;
        if (!SaveRescueMap(S.MapPath, S.Map.Format(Position, tried)) && !Failed)
            Fail("The map " + S.MapPath + " could not be written");
    }

    bool StopOnAbort() {
        Context.State = bsAborting;
        Context.ErrorCode = beAborted;
        Failed = true;
        return false;
    }

    bool Fail(const std::string &text) {
        SetBurnError(Context, beReadFailed, text);
        Failed = true;
        return false;
    }

    void Complete() {
        // State, JobActive and the message change under the context's lock, if it has one, so that
        // a holder of the lock sees them together. Unreadable sectors alone still post 0.
        std::unique_lock<std::mutex> guard;
        if (Context.Lock)
            guard = std::unique_lock<std::mutex>(*Context.Lock);
        Context.State = bsIdle;
        Context.JobActive = false;
        if (Context.ReadDoneHandler && Context.MessageWindow)
            Context.MessageWindow->Post(MsgReadDone, 0, Failed ? 1 : 0);
    }

    TBurnContext &Context;
    TSCSIDevice &Device;
    TSetup S;
    std::vector<uint8_t> Buffer = std::vector<uint8_t>(SectorsPerRead * SectorSize);
    const std::vector<uint8_t> Zeros = std::vector<uint8_t>(SectorSize, 0);
    const std::vector<uint8_t> ZeroBlock = std::vector<uint8_t>(SectorsPerRead * SectorSize, 0);
    std::unique_ptr<TDigestPipe> Digest;
    std::chrono::steady_clock::time_point LastSaved{};
    // The image index just after the last piece dealt with; it is saved in the map.
    int64_t Position = 0;
    bool Failed = false;
};

bool Refuse(TBurnContext &ctx, const std::string &text) {
    SetBurnError(ctx, beReadFailed, text);
    return false;
}

// The map a resume continues: it must describe a read of this range.
bool LoadMap(const std::string &path, int64_t sectors, TRescueMap *map, std::string *why) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *why = "There is no map " + path + " to continue from";
        return false;
    }
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        text.append(chunk, n);
    std::fclose(f);
    std::string problem;
    if (!TRescueMap::Parse(text, map, &problem)) {
        *why = "The map " + path + " cannot be read: " + problem;
        return false;
    }
    if (map->Sectors() != sectors) {
        *why = "The map " + path + " lists " + std::to_string(map->Sectors()) +
               " sectors, not the " + std::to_string(sectors) + " of this read";
        return false;
    }
    return true;
}
} // namespace

// A resume finds its map by this name alone: disc.iso gives disc.iso.map.
std::string RescueMapPath(const std::string &output) { return output + ".map"; }

// The output is checked before anything is asked of the drive.
bool StartDiscRead(TBurnContext &ctx, TSCSIDevice &dev, const TDiscReadRequest &request,
                   const TReadDoneEvent &handler) {
    // Comes first, since it drops what is pending from earlier jobs; the refusals below set an
    // error that must stay.
    TakeJobCommand(ctx);
    TDiscReadThread::TSetup setup;
    std::string why;
    const bool exists = OutputExists(request.Output);
    // Resume needs the old image and ignores Force; a fresh read needs Force to replace one.
    if (request.Resume && !exists)
        return Refuse(ctx, "There is no image " + request.Output + " to continue");
    if (!request.Resume && exists && !request.Force)
        return Refuse(ctx, request.Output + " exists: give --force to replace it");
    if (!FindReadExtent(dev, request.Session, request.Whole, &setup.Extent, &why))
        return Refuse(ctx, why);
    setup.OutputPath = request.Output;
    setup.MapPath = RescueMapPath(request.Output);
    setup.Map = TRescueMap(setup.Extent.Sectors);
    // The saved map takes the place of the fresh one, in which every sector is untried.
    if (request.Resume && !LoadMap(setup.MapPath, setup.Extent.Sectors, &setup.Map, &why))
        return Refuse(ctx, why);
    setup.Output = std::make_unique<TReadOutput>();
    // Opened after the other checks, so that a refusal up to here leaves an existing image
    // untouched.
    if (!setup.Output->Open(request.Output, !request.Resume, setup.Extent.Sectors * SectorSize,
                            &why))
        return Refuse(ctx, "Cannot write " + request.Output + ": " + why);
    setup.Retries = std::max(0, request.Retries);
    // The earlier job must have ended before its shared state is reset, and assigning to a
    // std::thread that is still joinable would terminate the program.
    ctx.Threads.Join();
    ClearDigests(ctx);
    // Set before the thread starts, because Complete clears it and could otherwise run first.
    ctx.JobActive = true;
    ctx.State = bsVerifying;
    ResetThroughput(dev);
    // Counts only what this run has to do: if 100 of 1000 sectors are unfinished, progress runs
    // from 0 to 100. Taken before setup is moved into the thread.
    int64_t total = 0;
    for (const TMapRun &run : setup.Map.Unfinished())
        total += run.Count;
    ctx.ReadTotalSectors = total;
    ctx.ReadDoneSectors = 0;
    ctx.UnreadableSectors = 0;
    ctx.ReadDoneHandler = handler;
    TDiscReadThread::Create(ctx, dev, std::move(setup));
    return true;
}
