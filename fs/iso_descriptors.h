// The volume descriptors of a session from sector 16 on, in the order readers expect them.
#pragma once
#include "fs/iso_layout_types.h"

#include <cstdint>
#include <vector>

enum class TDescriptorKind : uint8_t { Primary, BootRecord, Joliet, Iso1999, Terminator };

std::vector<TDescriptorKind> DescriptorOrder(const TIsoOptions &options);
