// Where a burn's data comes from: a source that the read-ahead cache reads once, in order,
// from its start to its declared size. The image file is one; data generated on the fly
// plugs in the same way, and the write thread never tells them apart.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// What a source has delivered so far: bytes, and the reads that delivered any.
struct TSourceReadStats {
    int64_t Bytes = 0;
    int64_t Reads = 0;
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
