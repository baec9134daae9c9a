// The El Torito boot of a session: the boot record descriptor, the boot catalog with its one
// default entry, and the boot information table that loaders such as isolinux look for.
#pragma once
#include "fs/iso_layout_types.h"

#include <cstdint>
#include <string>

// The options' boot image, when there is one: its size decides the emulation (the three
// floppy sizes, anything else none), its checksum is taken now when the table is asked for,
// and it and the catalog become files of the root. False, with the reason, for an image that
// cannot be read or is empty, a table asked of a floppy image, or a root that has an entry of
// either name already.
bool PlanBoot(const TFsNode &root, TIsoLayout &layout, std::string *error);

// The file run that holds the boot image; nullptr without one.
const TFileRun *BootRun(const TIsoLayout &layout);

// Whole 2048-byte sectors.
void EncodeBootRecord(const TIsoLayout &layout, uint8_t *sector);
void EncodeBootCatalog(const TIsoLayout &layout, uint8_t *sector);

// Writes the boot information table into the first sector of the boot image as read from the
// host, when the layout asks for one.
void PatchBootInfoTable(const TIsoLayout &layout, uint8_t *sector);
