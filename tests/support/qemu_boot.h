// A PC booted from a CD image in QEMU (TCG and SeaBIOS), with its first serial port written
// to a file that the test reads.
#pragma once
#include <filesystem>
#include <string>

bool HaveQemu();

// Boots the image and waits up to `seconds` for `expected` on the serial port, then stops
// QEMU. What the port wrote goes to `serial`; false when the text did not come, with what
// QEMU said in `error`.
bool BootCdUntilSerial(const std::filesystem::path &image, const std::string &expected, int seconds,
                       std::string *serial, std::string *error);
