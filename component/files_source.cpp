// The writer's sectors handed out in whatever lengths the reader asks for.
#include "files_source.h"

#include <algorithm>
#include <cstring>

namespace {
// Turns a laid-out tree into a stream of bytes. Plan makes the layout and a source over it;
// ReadNext then asks the generator for sectors from NextSector on, straight into the reader's
// buffer or, for part of a sector, through Chunk, which Fill loads up to 32 sectors at a time.
// Sources made by Again share the finished plan but have a generator and a position of their own.
constexpr size_t ChunkSectors = 32;
constexpr size_t SectorBytes = 2048;
} // namespace

// Made is declared before Generator and so initialized first; the generator can take its layout
// from it.
TFilesSource::TFilesSource(std::shared_ptr<const TFilesPlan> plan)
    : Made(std::move(plan)), Generator(Made->Layout) {}

std::shared_ptr<TFilesSource> TFilesSource::Plan(std::unique_ptr<TFsNode> root,
                                                 const TIsoOptions &options, std::string *error,
                                                 std::vector<uint8_t> formerDescriptor) {
    auto plan = std::make_shared<TFilesPlan>();
    plan->Root = std::move(root);
    if (!PlanIsoLayout(*plan->Root, options, &plan->Layout, error))
        return nullptr;
    std::shared_ptr<TFilesSource> source(new TFilesSource(plan));
    if (options.GrowInPlace) // before anyone else sees the plan
        plan->Growth = source->Head(std::move(formerDescriptor));
    return source;
}

// The head sectors are metadata: the generator makes them without reading a file.
std::shared_ptr<const TInPlaceGrowth> TFilesSource::Head(std::vector<uint8_t> former) {
    auto growth = std::make_shared<TInPlaceGrowth>();
    growth->FormerDescriptor = std::move(former);
    for (const TSectorSpan &span : HeadSpans(Layout())) {
        TSectorPatch patch{span.First, std::vector<uint8_t>(size_t(span.Count) * SectorBytes)};
        Generator.HeadSectors(span, patch.Data.data());
        growth->Head.push_back(std::move(patch));
    }
    return growth;
}

std::shared_ptr<TFilesSource> TFilesSource::Again(std::shared_ptr<const TFilesPlan> plan) {
    return std::shared_ptr<TFilesSource>(new TFilesSource(std::move(plan)));
}

bool TFilesSource::Fill(std::string *error) {
    Chunk.resize(ChunkSectors * SectorBytes);
    const size_t got = Generator.ReadSectors(NextSector, Chunk.data(), ChunkSectors, error);
    // A short read shrinks the chunk to what was got. With nothing got it is empty, and ChunkAt
    // again equals its size, which ReadNext takes as used up.
    Chunk.resize(got * SectorBytes);
    ChunkAt = 0;
    NextSector += got;
    return got > 0;
}

size_t TFilesSource::ReadNext(void *buffer, size_t length, std::string *error) {
    auto *out = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < length) {
        // With the chunk used up, a read of 5000 bytes takes 2 whole sectors (4096 bytes)
        // directly, then fills the chunk and copies 904 bytes from it. The next read goes on at
        // ChunkAt 904.
        const size_t whole = (length - done) / SectorBytes;
        if (ChunkAt == Chunk.size() && whole > 0) {
            // Whole sectors go straight into the reader's buffer.
            const size_t got = Generator.ReadSectors(NextSector, out + done, whole, error);
            NextSector += got;
            done += got * SectorBytes;
            if (got < whole)
                break;
            continue;
        }
        if (ChunkAt == Chunk.size() && !Fill(error))
            break;
        const size_t n = std::min(length - done, Chunk.size() - ChunkAt);
        std::memcpy(out + done, Chunk.data() + ChunkAt, n);
        ChunkAt += n;
        done += n;
    }
    return done;
}
