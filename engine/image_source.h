// Where a burn's data comes from: a source that the read-ahead cache reads once, in order,
// from its start to its declared size. The image file is one; data generated on the fly
// plugs in the same way, and the write thread never tells them apart.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a source has delivered so far: bytes, and the reads that delivered any.
struct TSourceReadStats {
    int64_t Bytes = 0;
    int64_t Reads = 0;
};

// Whole sectors written at a disc sector.
struct TSectorPatch {
    uint32_t Sector = 0;
    std::vector<uint8_t> Data;
};

// A session that grows the one session of a rewritable disc: it is written behind the data
// the disc keeps, and shows itself only at the end, when its head (its volume descriptors, and
// UDF's anchor) is written over the disc's. Until then a reader sees the former file system.
struct TInPlaceGrowth {
    std::vector<uint8_t> FormerDescriptor; // the disc's sector 16 that the session builds on
    std::vector<TSectorPatch> Head;
};

class TImageSource {
  public:
    virtual ~TImageSource() = default;
    // The bytes the source delivers in all, known before the first read.
    virtual int64_t Size() const = 0;
    // The file or folder the data comes from, as the texts name it.
    virtual std::string Name() const = 0;
    // The disc sector the data belongs at: 0 for an image, the next writable address for a
    // session appended to a disc.
    virtual uint32_t StartSector() const { return 0; }
    // Null unless the data grows a rewritable disc's session in place.
    virtual std::shared_ptr<const TInPlaceGrowth> Growth() const { return nullptr; }
    // Reads up to length bytes that follow the last read; the count delivered. Fewer than
    // length means the data ended there, or that the read failed when *error was set (a
    // text that names the file).
    size_t Read(void *buffer, size_t length, std::string *error);
    // Lets go of what the source holds open; the cache calls it once the reads are over.
    virtual void Close() {}
    // The one-line text of a burn that failed because the source did not deliver: the
    // read's *error when it gave one, otherwise that the data ended early (delivered below
    // Size()) or went on past Size(). Empty: the burn fails with the image file's text.
    virtual std::string FailureText(const std::string &error, int64_t delivered) const;
    // Safe to ask from any thread, also while the burn runs.
    TSourceReadStats Stats() const;

  protected:
    virtual size_t ReadNext(void *buffer, size_t length, std::string *error) = 0;

  private:
    std::atomic<int64_t> BytesRead{0};
    std::atomic<int64_t> Reads{0};
};
