// What deriving a container's key asks of the machine, and when that needs the user's consent
// first. Veilnote writes version 6 keys at 256 MiB, 3 passes and 4 lanes (about a second); a
// header may ask up to 4 GiB and 16 passes, which takes minutes and most of a machine's memory.
// A file another user placed can ask that, so such a key is derived only when the user says so.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace veilnote {

struct KeyCost {
    std::uint64_t memoryKiB = 0;
    std::uint32_t passes = 0;
    std::uint32_t seconds = 0; // about how long deriving takes here, at least 1
};

// The most a key is derived at without asking: far above what Veilnote writes.
inline constexpr std::uint64_t mostMemoryKiBWithoutAsking = std::uint64_t{1} << 20; // 1 GiB
inline constexpr std::uint32_t mostPassesWithoutAsking = 12;
// ... and the longest, as a multiple of how long Veilnote's own cost takes on the same machine:
// about 5 s where Veilnote's own takes one.
inline constexpr double mostTimesOwnTimeWithoutAsking = 5.0;

// The lanes of a derivation this machine runs at once: its hardware threads (1 when unknown).
unsigned machineThreads();

// The cost the container starting with `data` asks for, when deriving it needs consent: more
// memory or passes than above, more memory than is available (`availableKiB`; nothing when not
// known), or a time far above Veilnote's own. Time goes with the memory filled times the passes
// over it, shared by the lanes that run at once (at most `threads`). Nothing for version 5, for
// a usual cost, for a cost no reader derives at all, and for bytes that hold no whole version 6
// header (the engine refuses those before deriving).
std::optional<KeyCost> costNeedingConsent(const unsigned char* data, std::size_t size,
                                          std::optional<std::uint64_t> availableKiB,
                                          unsigned threads = machineThreads());
// The same for a container in memory, against the memory available now.
std::optional<KeyCost> costNeedingConsent(const QByteArray& container);

// Whether a key whose cost needs consent may be derived.
enum class CostlyKeys { refused, allowed };

} // namespace veilnote
