// Counters the engine keeps for its tests (see engine_tuning.h).
#pragma once

#include <atomic>
#include <cstdint>

namespace veilnote::tuning {

extern std::atomic<std::uint64_t> threadsStarted;
extern std::atomic<std::uint64_t> jobsStarted;

} // namespace veilnote::tuning
