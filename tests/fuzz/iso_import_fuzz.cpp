// libFuzzer target: the session import over a whole disc image given as bytes, served by the
// virtual recorder as a pressed DVD. On any image the import must end without a fault of
// memory or arithmetic, leave a tree that holds together, and add nothing when it runs again;
// the append's reading of the session as writer input must end as well.
#include "fs/qrxISO9660.h"
#include "fs/qrxTree.h"
#include "scsi/qrxSCSILib.h"
#include "vdrive/vdrive.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One drive for the whole run; each input becomes its disc in turn.
class TFuzzDrive {
  public:
    TFuzzDrive()
        : Dir(std::filesystem::temp_directory_path() /
              ("plivanto-fuzz-" + std::to_string(getpid()))),
          Address("virtual:dvd-rom:" + (Dir / "disc.iso").string()) {
        std::filesystem::create_directories(Dir);
    }
    // The recorder registry may be gone already at exit: only the files are removed.
    ~TFuzzDrive() {
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }

    TSCSIDevice *Insert(const uint8_t *data, size_t size) {
        vdrive::Forget(Address);
        std::ofstream(Dir / "disc.iso", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(data), std::streamsize(size));
        if (!Selected) {
            SetScanVirtualDrive(Address.c_str());
            Selected = ScanDevices(*Dev) && SelectDevice(*Dev, 0);
            Dev->CloseAfterCommand = true;
        }
        return Selected ? Dev.get() : nullptr;
    }

  private:
    std::filesystem::path Dir;
    std::string Address;
    std::unique_ptr<TSCSIDevice> Dev = std::make_unique<TSCSIDevice>();
    bool Selected = false;
};

// Every entry in exactly one directory list, and every directory node reached by one entry.
bool HoldsTogether(const TImportedTree &tree) {
    std::map<const void *, int> seen;
    for (const auto &node : tree.DirTable)
        for (const TFileEntry *e = node->FirstEntry; e != nullptr; e = e->Next) {
            if (++seen[e] > 1)
                return false;
            if (e->SubDir != nullptr && (e->SubDir->Parent != node.get() || ++seen[e->SubDir] > 1))
                return false;
        }
    return int(seen.size()) == tree.FileCount + tree.DirCount - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TFuzzDrive drive;
    static std::vector<uint8_t> area(65536);
    TSCSIDevice *dev = drive.Insert(data, size);
    if (dev == nullptr)
        return 0;
    TImportedTree tree;
    ResetTree(tree);
    std::atomic<uint16_t> state{0};
    TImportTarget target{tree, state, area.data()};
    ImportVolume(target, *dev, 0, u"\\");
    const int files = tree.FileCount, dirs = tree.DirCount;
    ImportVolume(target, *dev, 0, u"\\");
    if (state != ImportStateIdle || tree.FileCount != files || tree.DirCount != dirs ||
        !HoldsTogether(tree))
        __builtin_trap();
    FreeTree(tree);
    // The append's reading of the same session, Rock Ridge and its continuation areas included.
    TSessionNodes nodes;
    ImportSessionNodes(target, *dev, 0, &nodes);
    if (state != ImportStateIdle)
        __builtin_trap();
    return 0;
}
