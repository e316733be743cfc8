// Knobs of the streaming engine, for tests and benchmarks. The defaults are what the
// application uses; changing them never changes a result, only how the work is done.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veilnote::tuning {

// Bodies at least this long are hashed on a second thread while the cipher runs, in pieces of
// parallelPieceSize bytes; shorter ones are processed on the calling thread alone.
inline constexpr std::uint64_t defaultParallelHashThreshold = std::uint64_t{1} << 20;
inline constexpr std::uint64_t parallelPieceSize = std::uint64_t{128} << 10;
// Pieces in flight between the calling thread and the one hashing beside it; together they are
// the memory that thread adds. Output written behind (to a stream or a caller's sink) takes half
// as many pieces of twice the size.
inline constexpr std::size_t ringPieceCount = 8;

void setParallelHashThreshold(std::uint64_t bytes);
std::uint64_t parallelHashThreshold();

// Version 6 chunks are sealed and opened by the calling thread and up to this many helper threads
// beside it. By default one fewer than the cores the process may run on, so that a call never
// has more threads working than there are cores; tests and benchmarks ask for other counts.
std::size_t defaultChunkHelperThreads();
void setChunkHelperThreads(std::size_t count);
std::size_t chunkHelperThreads();

// How many jobs the engine has run beside its callers in this process (hashing, reading and
// writing ones), and how many threads it has started for them: threads are parked between jobs
// and reused.
std::uint64_t helperJobsStarted();
std::uint64_t helperThreadsStarted();

} // namespace veilnote::tuning
