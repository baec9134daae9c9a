// The burn context: the record through which the component, the front end and the job
// threads share a job's state, with its constants and the completion events of the jobs.
#pragma once
#include "block_arena.h"
#include "fs/qrxTreeTypes.h"
#include "image_source.h"
#include "message_queue.h"
#include "wire/sense.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

constexpr int32_t CacheBlockSize = 65536;
constexpr int32_t BlockTableSize = 10000;
constexpr int32_t MinCacheBytes = 2097152;
constexpr int SectorSize = 2048;

using TWriteDoneEvent = std::function<void(void *sender, uint8_t deviceId, bool writeFailed)>;
using TVerifyDoneEvent =
    std::function<void(void *sender, uint8_t deviceId, int fileId, bool failed)>;
using TReadDoneEvent = std::function<void(void *sender, uint8_t deviceId, bool failed)>;

struct TCacheBlock {
    uint8_t *Data = nullptr; // in CacheMemory
    int32_t Length = 0;
};

// The worker threads of the running (or last) job; joined before the next job starts and
// when the component goes away.
struct TJobThreads {
    std::thread Cache;
    std::thread Write;
    std::thread Erase;
    std::thread Verify;
    std::thread Read;
    // Whether a thread of a job has not been joined yet (it may have ended already).
    bool Joinable() const;
    void Join();
};

struct TBurnContext {
    std::atomic<bool> AbortRequested{false};
    TImportedTree Tree;
    std::string VolumeID;
    std::u16string VolumeIDWide;
    std::atomic<int64_t> TotalSectors{0};
    std::atomic<int64_t> WrittenSectors{0};
    // The disc sector the burn writes first: 0, or where an appended session starts. Set by
    // the burn start before the threads run.
    uint32_t StartLba = 0;
    // Set with StartLba for a session that grows a rewritable disc in place; null otherwise.
    std::shared_ptr<const TInPlaceGrowth> Growth;
    bool ReplaceFile = false;
    bool JolietFileSystem = false;
    bool UDFBridge = false;
    bool ISO9660v1999FS = false;
    TMessageQueue *MessageWindow = nullptr;
    std::atomic<uint16_t> State{0};
    std::FILE *ImageFile = nullptr; // while the burn start checks the image
    int32_t CacheBytes = 0;
    std::atomic<int32_t> VerifyTotalSectors{0};
    std::atomic<int32_t> VerifiedSectors{0};
    int32_t BlockLimit = 0;
    std::atomic<int32_t> QueuedBlocks{0};
    std::atomic<bool> EndOfData{false};
    std::atomic<bool> CacheReady{false};
    std::string BootImagePath;
    int64_t BootImageSize = 0;
    std::atomic<int32_t> ErrorCode{0};
    std::atomic<int64_t> CachedBytes{0};
    std::atomic<int64_t> PendingSectors{0};
    std::thread::id CacheThreadId;
    // A FIFO ring: the oldest block is BlockTable[BlockHead], QueuedBlocks follow it.
    TCacheBlock BlockTable[BlockTableSize];
    int32_t BlockHead = 0;
    // The cache's blocks, from the burn start until the write thread ends; those neither
    // queued nor being read or written wait in SpareBlocks.
    std::unique_ptr<TBlockArena> CacheMemory;
    std::vector<uint8_t *> SpareBlocks;
    alignas(16) uint8_t WriteBuffer[CacheBlockSize] = {};
    std::mutex *Lock = nullptr;
    // Signalled under Lock when a block is queued or taken, the cache is ready, the writer
    // has taken the last block, and the cache thread has finished.
    std::condition_variable CacheChanged;
    TWriteDoneEvent WriteDoneHandler;
    TVerifyDoneEvent VerifyDoneHandler;
    std::atomic<bool> CacheFinished{false};

    // Beyond the original record: the text of a refused burn start, the threads of the job,
    // the sender passed to the events, and what the drive buffer showed while writing.
    std::string ErrorDetail;
    TJobThreads Threads;
    // The data of the burn being started; the cache thread takes it over.
    std::shared_ptr<TImageSource> Source;
    void *Sender = nullptr;
    // True from a job's start until its completion is posted: a burn, erase or verify uses
    // the drive and the context's buffers, which the session import must not share.
    std::atomic<bool> JobActive{false};
    std::atomic<int32_t> MinBufferFill{-1}; // percent; -1 until the buffer first filled
    // When the first WRITE was sent and when the drive had recorded the data: the last
    // WRITE acknowledged, then the closing's flush of the drive buffer (SteadyNanoseconds;
    // 0: none yet).
    std::atomic<int64_t> FirstWriteNs{0};
    std::atomic<int64_t> LastWriteNs{0};
    TSenseCode FailedSense{}; // of the write that ended the job, if one did
    // Set from a job's command until its start (BeginJobCommand, TakeJobCommand of
    // burn_status.h).
    std::atomic<bool> CommandGiven{false};
    // The SHA-256 digests of the last job, in lowercase hex ("" when it made none): of the
    // data the burn's cache read, and of what a verify read back over the image's length.
    // Written by the job's thread, read by the front end: only through the functions below,
    // under a lock of their own (a test or a front end may hold Lock across a job's start).
    std::string ImageSha256;
    std::string DiscSha256;
    mutable std::mutex DigestLock;

    // The disc read (qrxRead.h): the sectors it is to read, those it has handled, and those
    // of them that stayed unreadable.
    std::atomic<int64_t> ReadTotalSectors{0};
    std::atomic<int64_t> ReadDoneSectors{0};
    std::atomic<int64_t> UnreadableSectors{0};
    TReadDoneEvent ReadDoneHandler;
};

using TDigestField = std::string TBurnContext::*;
void StoreDigest(TBurnContext &ctx, TDigestField field, std::string hex);
std::string DigestOf(const TBurnContext &ctx, TDigestField field);
// At a job's start, once the last job's threads are joined.
void ClearDigests(TBurnContext &ctx);

// A burn or verify command is being given: an abort pending from before is dropped, and an
// abort from now on stops the job that the command starts. Nothing when it was given already.
void BeginJobCommand(TBurnContext &ctx);
void SetCacheBytes(TBurnContext &ctx, int32_t bytes);
int64_t SectorsOf(int64_t bytes);
