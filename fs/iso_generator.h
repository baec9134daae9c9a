// The sectors of an ISO 9660 session, made in order from a layout as a burn or a file asks
// for them: the descriptors, path tables and directories from the layout, the file data read
// from the host, one file open at a time.
#pragma once
#include "fs/file_prefetch.h"
#include "fs/iso_layout_types.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class TIsoGenerator {
  public:
    explicit TIsoGenerator(const TIsoLayout &layout);

    uint64_t SectorCount() const { return Layout.ImageSectors; }

    // Fills buf with up to `count` sectors of 2048 bytes from image sector `first` on (0 is
    // the session's start sector) and returns how many; fewer at the end of the image, 0 with
    // the reason when a file cannot be read as it was listed (gone, unreadable, shorter or
    // longer than its listed size).
    size_t ReadSectors(uint64_t first, void *buf, size_t count, std::string *error);
    // The sectors of a head span (see HeadSpans) as they are written at the disc's head, which
    // the span's numbers also name: the session's own, with UDF's anchor tagged for sector 256.
    void HeadSectors(const TSectorSpan &span, uint8_t *out);
    // Lets go of the file it reads; a later read opens it again.
    void Close();

  private:
    void MakeMetadata();
    size_t FileSectors(uint32_t sector, uint8_t *out, size_t count, std::string *error);
    bool Open(size_t run, std::string *error);

    const TIsoLayout &Layout;
    std::vector<uint8_t> Metadata;   // the image's sectors before the first file extent
    std::vector<uint8_t> LastSector; // UDF's closing anchor, or empty
    size_t OpenRun = SIZE_MAX;
    std::ifstream File;
    uint64_t Position = 0;                   // in the open file
    std::unique_ptr<TFilePrefetch> Prefetch; // from the first file read on
};
