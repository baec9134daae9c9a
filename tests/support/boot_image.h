// Boot images of our own for booting a disc in QEMU: a few bytes of real-mode x86 code that
// write a message to the first serial port and halt, assembled with GNU as and objcopy.
#pragma once
#include <filesystem>
#include <string>

// Whether GNU as and objcopy are there to make the code.
bool HaveBootAssembler();

enum class TBootImageKind { NoEmulation, Floppy144 };

// Writes the image: the boot sector (512 bytes ending in 55 AA, its bytes 8-63 left free for
// the boot information table) followed by `padding` bytes of 0xE5 for a no-emulation image,
// or at the start of a 1.44 MB floppy image. False, with the tools' own words, when they failed.
bool MakeSerialBootImage(const std::filesystem::path &file, const std::string &message,
                         TBootImageKind kind, std::string *error, size_t padding = 0);
