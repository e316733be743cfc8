// How much memory the machine can give a program now without swapping.
#pragma once

#include <cstdint>
#include <optional>

namespace veilnote::os {

// The kernel's estimate of the memory available to start new work (MemAvailable), in KiB;
// nothing when it cannot be read.
std::optional<std::uint64_t> availableMemoryKiB();

} // namespace veilnote::os
