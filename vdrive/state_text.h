// The state file's text (format in README.md): written from a disc, and read back with every
// value and combination the disc model relies on checked.
#pragma once
#include "vdrive/disc_model.h"

#include <string>

namespace vdrive {

std::string FormatState(const TDisc &disc);
// *disc holds the defaults (the drive's medium and capacity) on entry, and is changed only on
// success; False with a one-line reason.
bool ParseState(const std::string &text, TDisc *disc, std::string *error);

} // namespace vdrive
