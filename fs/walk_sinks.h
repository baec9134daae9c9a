// The two places a directory walk puts what it reads: the imported tree that the window, `ls`
// and verify show, and the writer's input of an append, which keeps every fact the session
// records (Rock Ridge names, types, modes, link targets and times, and names that differ only
// in case).
#pragma once
#include "fs/directory_walk.h"
#include "fs/fs_node.h"
#include "fs/qrxTreeTypes.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class TTreeSink : public TWalkSink {
  public:
    TTreeSink(TImportedTree &tree, TDirNode *start) : Tree(tree), Dirs{start} {}
    bool Full() const override;
    std::u16string PathOf(size_t dir) const override;
    bool AddFile(size_t dir, const TWalkEntry &entry) override;
    size_t AddDirectory(size_t dir, const TWalkEntry &entry) override;

  private:
    TImportedTree &Tree;
    std::vector<TDirNode *> Dirs;
};

// Entries of an earlier session: files keep their sectors; a name recorded twice in one
// directory is refused.
class TNodeSink : public TWalkSink {
  public:
    explicit TNodeSink(TFsNode &root) : Dirs{{&root, 0}} {}
    bool Full() const override;
    std::u16string PathOf(size_t dir) const override;
    bool AddFile(size_t dir, const TWalkEntry &entry) override;
    size_t AddDirectory(size_t dir, const TWalkEntry &entry) override;
    void DropIfEmpty(size_t dir) override;

  private:
    TFsNode *Add(size_t dir, const TWalkEntry &entry);

    struct TDir {
        TFsNode *Node; // nullptr once dropped
        size_t Parent;
    };
    std::vector<TDir> Dirs;
    std::set<std::pair<size_t, std::u16string>> Names;
};

// An ISO 9660 file identifier without its version (";1") and the dot that then ends it.
std::u16string WithoutVersion(const std::u16string &identifier);
