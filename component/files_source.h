// A data disc made on the fly from files and folders: the file system the writer lays out,
// streamed into a burn (or an image file) sector by sector. No temporary image is written.
#pragma once
#include "engine/image_source.h"
#include "fs/fs_node.h"
#include "fs/iso_generator.h"
#include "fs/iso_layout.h"

#include <memory>
#include <string>
#include <vector>

// The tree and where everything of it lies on the disc; never changed once made.
struct TFilesPlan {
    std::unique_ptr<TFsNode> Root;
    TIsoLayout Layout;
    std::shared_ptr<const TInPlaceGrowth> Growth; // with the layout's GrowInPlace
};

class TFilesSource : public TImageSource {
  public:
    // Lays out the tree. Nullptr, with the reason, for what no disc of these options holds.
    // A session that grows in place builds on the disc's sector 16 as formerDescriptor holds it.
    static std::shared_ptr<TFilesSource> Plan(std::unique_ptr<TFsNode> root,
                                              const TIsoOptions &options, std::string *error,
                                              std::vector<uint8_t> formerDescriptor = {});
    // The disc of a plan streamed from its start, the files read afresh: what a read-back
    // compares with.
    static std::shared_ptr<TFilesSource> Again(std::shared_ptr<const TFilesPlan> plan);
    // The plan alone, without the generator's sectors: what is kept for a read-back.
    std::shared_ptr<const TFilesPlan> SharedPlan() const { return Made; }

    int64_t Size() const override { return int64_t(Layout().ImageSectors) * 2048; }
    std::string Name() const override { return "the files"; }
    uint32_t StartSector() const override { return Layout().Options.StartSector; }
    std::shared_ptr<const TInPlaceGrowth> Growth() const override { return Made->Growth; }
    // The file last read stays open until then: kept for the read-back, the source must not
    // hold a user's file (Windows would refuse to delete it).
    void Close() override { Generator.Close(); }
    const TIsoLayout &Layout() const { return Made->Layout; }

  protected:
    size_t ReadNext(void *buffer, size_t length, std::string *error) override;

  private:
    explicit TFilesSource(std::shared_ptr<const TFilesPlan> plan);
    std::shared_ptr<const TInPlaceGrowth> Head(std::vector<uint8_t> former);
    bool Fill(std::string *error);

    std::shared_ptr<const TFilesPlan> Made;
    TIsoGenerator Generator;
    uint64_t NextSector = 0;
    std::vector<uint8_t> Chunk; // sectors made and not yet handed out
    size_t ChunkAt = 0;
};
