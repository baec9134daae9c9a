// The write job: prepares the drive, writes the cached blocks from sector 0 upward, closes
// the disc the way its type needs, and reports the end with message 1126. A job stopped
// before the write thread started sends the drive nothing.
#pragma once
#include "burn_context.h"
#include "scsi/qrxSCSILib.h"

class TWriteThread {
  public:
    // Starts the job on a thread of its own (kept in ctx.Threads.Write).
    static void Create(TBurnContext &ctx, TSCSIDevice &dev);

  private:
    TWriteThread(TBurnContext &ctx, TSCSIDevice &dev) : Context(ctx), Device(dev) {}
    void Execute();
    void Burn();
    bool PrepareDrive();
    bool SendWriteParameters(bool open);
    void SetStreamingForDisc();
    void WriteBlocks();
    enum class TBlockResult { Written, Abandoned, Fatal };
    TBlockResult WriteBlock(int32_t n);
    TBlockResult SendWrite(uint32_t lba, uint16_t blocks, uint8_t *data, uint32_t bytes);
    void WriteHead();
    bool WritePatch(const TSectorPatch &patch);
    void Fail();
    void KeepDriveError();
    void NoteDriveLost();
    void NoteWriteLost(TSenseCode lost);
    void NoteBufferFill();
    void NoteBufferWritten();
    void CloseDisc();
    bool SessionLeftOpen();
    void FinishDrive();
    void Complete();

    uint8_t *Block = nullptr; // the cache block being written
    bool Failed = false;
    bool BufferFilled = false;
    TWriteDoneEvent WriteDoneHandler;
    TBurnContext &Context;
    TSCSIDevice &Device;
    uint8_t Type = 0;
    uint32_t Lba = 0;
    uint16_t Sessions = 0;
    int Countdown = 2;
};
