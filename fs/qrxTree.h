// Operations on the imported directory tree. They run on the caller's thread and take no lock.
// Names are compared case-insensitively by the process locale (UpperUnit); short names are
// converted to the locale's multibyte encoding.
#pragma once
#include "fs/qrxTreeTypes.h"

#include <cstdint>
#include <string>

// Frees every entry and node, then makes a fresh root node: the directory table's first
// element, its own parent, short name "ROOT_DIR".
void ResetTree(TImportedTree &tree);
// Frees every entry and node and leaves no root.
void FreeTree(TImportedTree &tree);

// The first entry of the directory whose long name equals the name, or nullptr.
TFileEntry *FindEntry(TDirNode *dir, const char16_t *name);
// "\" for the root, else "\A\B\" for a directory B inside a directory A.
std::u16string DirectoryPath(const TImportedTree &tree, const TDirNode *node);
// The node that the backslash-separated path of long names leads to, or nullptr. The empty
// path and "\" give the root; one trailing backslash is allowed.
TDirNode *FindDirectory(const TImportedTree &tree, const char16_t *path);

// Adds a file or directory entry to the directory and returns it, or returns the entry of
// that name already there (unchanged). nullptr: the name is longer than MaxLongNameLength or
// the file table is full.
TFileEntry *AddEntry(TImportedTree &tree, TDirNode *dir, const TFindData &data,
                     uint32_t startSector);
// Adds the directory named in the description under the parent, with its entry, and returns
// its node, or the node already at that path. nullptr: the name is refused as by AddEntry
// (the new node then stays in the directory table, without an entry), or a table is full,
// or the directory's path would exceed MaxPathLength (then nothing is added).
TDirNode *AddDirectory(TImportedTree &tree, TDirNode *parent, const TFindData &data);
