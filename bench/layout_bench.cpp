// Times the writer's metadata work on a large tree held in memory: the layout (plain, with
// Joliet, with the UDF bridge, with both) and the generator's making of the sectors before the
// first file. No host file is read; the files' host paths point nowhere.
//
//   plivanto-layout-bench [ENTRIES [ROUNDS]]
//
// ENTRIES defaults to 200000, ROUNDS to 3 (the best round is printed).
// Output: one "name seconds" line per figure, after "entries", "folders" and "image_sectors".
#include "fs/fs_node.h"
#include "fs/iso_generator.h"
#include "fs/iso_layout.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::u16string Wide(const std::string &text) { return {text.begin(), text.end()}; }

std::unique_ptr<TFsNode> Node(const std::string &name, TFsKind kind) {
    auto node = std::make_unique<TFsNode>();
    node->Name = Wide(name);
    node->Kind = kind;
    node->Modified = 1781000000;
    node->Mode = kind == TFsKind::Directory ? 0755 : 0644;
    return node;
}

std::string Named(const char *prefix, size_t i, const char *suffix = "") {
    std::string name(prefix);
    name += std::to_string(i);
    name += suffix;
    return name;
}

// Names of every length class: short 8.3 ones, long ones that ISO 9660 must shorten (and
// whose shortened forms collide), and ones with spaces and several dots.
std::string FileName(size_t i) {
    switch (i % 4) {
    case 0: return Named("f", i, ".txt");
    case 1: return Named("a rather long file name number ", i, ".document.txt");
    case 2: return Named("IMG_", i, ".jpeg");
    default: return Named("shared-prefix-for-collisions-", i);
    }
}

// Folders of two levels, files spread over the second level, sizes from empty to a few MB.
std::unique_ptr<TFsNode> MakeTree(size_t entries, size_t *folders) {
    auto root = Node("", TFsKind::Directory);
    const size_t top = 40, perTop = 50, leaves = top * perTop;
    *folders = top + leaves;
    const size_t files = entries > *folders ? entries - *folders : 0;
    std::vector<TFsNode *> leafDirs;
    for (size_t t = 0; t < top; ++t) {
        auto dir = Node(Named("folder ", t), TFsKind::Directory);
        for (size_t s = 0; s < perTop; ++s) {
            dir->Children.push_back(Node(Named("sub_", s), TFsKind::Directory));
            leafDirs.push_back(dir->Children.back().get());
        }
        root->Children.push_back(std::move(dir));
    }
    for (size_t i = 0; i < files; ++i) {
        auto file = Node(FileName(i), TFsKind::File);
        file->Size = (i * 2654435761u) % (i % 50 == 0 ? 4000000 : 60000);
        file->HostPath = Named("/nonexistent/plivanto-layout-bench/", i);
        leafDirs[i % leaves]->Children.push_back(std::move(file));
    }
    return root;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool Plan(const TFsNode &root, const TIsoOptions &options, TIsoLayout *layout) {
    std::string error;
    if (PlanIsoLayout(root, options, layout, &error))
        return true;
    std::fprintf(stderr, "layout failed: %s\n", error.c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    const size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    size_t folders = 0;
    auto start = Clock::now();
    auto root = MakeTree(entries, &folders);
    std::printf("entries %zu\nfolders %zu\ntree_seconds %.3f\n", entries, folders, Seconds(start));

    struct TCase {
        const char *Name;
        bool Joliet, Udf;
    };
    const TCase cases[] = {{"layout_plain", false, false},
                           {"layout_joliet", true, false},
                           {"layout_udf", false, true},
                           {"layout_joliet_udf", true, true}};
    for (const TCase &c : cases) {
        TIsoOptions options;
        options.Now = 1781000000;
        options.Joliet = c.Joliet;
        options.Udf = c.Udf;
        double bestLayout = 1e9, bestGenerator = 1e9;
        uint32_t sectors = 0;
        for (int r = 0; r < rounds; ++r) {
            TIsoLayout layout;
            start = Clock::now();
            if (!Plan(*root, options, &layout))
                return 1;
            bestLayout = std::min(bestLayout, Seconds(start));
            start = Clock::now();
            TIsoGenerator generator(layout);
            bestGenerator = std::min(bestGenerator, Seconds(start));
            sectors = uint32_t(generator.SectorCount());
        }
        std::printf("%s_seconds %.3f\n%s_generator_seconds %.3f\n%s_image_sectors %u\n", c.Name,
                    bestLayout, c.Name, bestGenerator, c.Name, sectors);
    }
    return 0;
}
