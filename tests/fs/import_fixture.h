// Session import through a virtual recorder: a tree and the context fields the import uses,
// the disc served from an image, the listing in the CLI's form, and checks that hold after
// any import, whatever the disc held.
#pragma once
#include "fs/qrxISO9660.h"
#include "fs/qrxTree.h"
#include "fs/tree_listing.h"
#include "virtual_drive_fixture.h"
#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// ASCII text of a UTF-16 name, with "?" for anything else.
inline std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text)
        out += unit < 0x80 ? char(unit) : '?';
    return out;
}

class ImportTest : public VirtualDriveTest {
  protected:
    TImportedTree Tree;
    std::atomic<uint16_t> State{0};
    std::vector<uint8_t> Area = std::vector<uint8_t>(65536);
    TImportOutcome Outcome = TImportOutcome::RefusedJobBusy;
    TPassedOver Passed;    // what the last Import passed over
    TDamagedFiles Damaged; // the files it found not all recorded

    void SetUp() override {
        VirtualDriveTest::SetUp();
        ResetTree(Tree);
    }
    void TearDown() override {
        FreeTree(Tree);
        VirtualDriveTest::TearDown();
    }

    std::filesystem::path DiscFile() const { return Dir / "disc.img"; }

    // The image as a pressed DVD in the drive (in place of the disc there before).
    void Serve(const std::filesystem::path &image) {
        // The recorder lets go of the file first (Windows replaces no open file), and the
        // file goes before the copy (MinGW's library takes any two files for the same one,
        // and will not overwrite).
        if (!Spec.empty()) {
            vdrive::Forget(Spec);
            Rec.reset();
        }
        std::filesystem::remove(DiscFile());
        std::filesystem::copy_file(image, DiscFile());
        Insert("dvd-rom");
    }
    // The disc file (and its state file, for recordable media) as they are now.
    void Insert(const std::string &medium) {
        if (Spec.empty()) {
            Load(medium);
            return;
        }
        vdrive::Forget(Spec);
        std::string error;
        Rec = vdrive::Attach(Spec, &error);
        ASSERT_TRUE(Rec) << error;
        Rec->ClearTrace();
    }

    uint16_t Import(uint16_t session = 0, const std::u16string &path = u"\\") {
        TImportTarget target{Tree, State, Area.data()};
        Passed = {};
        Damaged = {};
        return ImportVolume(target, *Dev, session, path, &Outcome, &Passed, &Damaged);
    }

    // The paths of the list, as ASCII.
    static std::vector<std::string> Narrowed(const TImportedPaths &list) {
        std::vector<std::string> paths;
        for (const std::u16string &path : list.Paths)
            paths.push_back(Narrow(path));
        return paths;
    }
    std::vector<std::string> PassedPaths() const { return Narrowed(Passed); }

    // "\Dir\", "\Dir\name<TAB>size<TAB>start" as `ls` prints them; "-" for a directory.
    std::vector<std::string> Lines(const std::u16string &below = u"\\") const {
        std::vector<std::string> lines;
        for (const TListedEntry &e : ListBelow(Tree, FindDirectory(Tree, below.c_str())))
            lines.push_back(Narrow(e.Path) + "\t" + std::to_string(e.Entry->Size) + "\t" +
                            (e.Entry->SubDir ? "-" : std::to_string(e.Entry->StartSector)));
        return lines;
    }

    // The paths alone, in file-table order.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const TListedEntry &e : ListBelow(Tree, Tree.Root))
            paths.push_back(Narrow(e.Path));
        return paths;
    }

    // Logical block addresses of the READ (10) commands, in order.
    std::vector<uint32_t> ReadLbas() const {
        std::vector<uint32_t> lbas;
        for (const auto &e : Rec->Trace())
            if (!e.Cdb.empty() && e.Cdb[0] == op::Read10)
                lbas.push_back(GetBE32(&e.Cdb[2]));
        return lbas;
    }
};

// Every entry lies in exactly one directory list, every directory entry leads to a node whose
// parent holds it and whose name it shares, every name could stand in a path, and every
// directory path fits.
inline ::testing::AssertionResult TreeIsConsistent(const TImportedTree &tree) {
    std::map<const TFileEntry *, int> seen;
    std::map<const TDirNode *, int> entered;
    for (const auto &node : tree.DirTable) {
        if (node.get() != tree.Root && node->LongName == nullptr)
            return ::testing::AssertionFailure() << "a directory node without a name";
        for (const TFileEntry *e = node->FirstEntry; e != nullptr; e = e->Next) {
            if (++seen[e] > 1 || seen.size() > tree.FileTable.size())
                return ::testing::AssertionFailure() << "an entry listed twice";
            const std::u16string name(e->LongName, e->LongNameLength);
            if (!IsImportableName(name))
                return ::testing::AssertionFailure() << "a name no path can hold";
            if (e->SubDir != nullptr)
                ++entered[e->SubDir];
            if (e->SubDir != nullptr &&
                (e->SubDir->Parent != node.get() || name != e->SubDir->LongName ||
                 (e->Attributes & FileAttributeDirectory) == 0))
                return ::testing::AssertionFailure()
                       << "directory " << Narrow(name) << " and its node disagree";
        }
        if (DirectoryPath(tree, node.get()).size() > MaxPathLength)
            return ::testing::AssertionFailure() << "a path longer than the tree allows";
    }
    for (const auto &node : tree.DirTable)
        if (node.get() != tree.Root && entered[node.get()] != 1)
            return ::testing::AssertionFailure() << "a directory node no entry leads to";
    if (seen.size() != tree.FileTable.size() || int(seen.size()) != tree.FileCount)
        return ::testing::AssertionFailure()
               << seen.size() << " entries in directories, " << tree.FileCount << " in the table";
    return ::testing::AssertionSuccess();
}
