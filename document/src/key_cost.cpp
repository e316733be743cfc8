/*
 * Decides whether opening a container should wait for the user's consent, because deriving its key
 * takes unusual memory or time. The cost is read from the container's header, compared with fixed
 * limits and the memory available, and returned with a rough time estimate.
 */
#include "veilnote/document/key_cost.h"

#include "veilnote/core/secret_stream.h"
#include "veilnote/os/system_memory.h"

#include <algorithm>
#include <cmath>

namespace veilnote {
namespace {

// Veilnote's own cost, 256 MiB in 3 passes, takes about a second here; time grows with the
// memory filled times the passes over it.
constexpr double kibPassesPerSecond = 262144.0 * 3;

std::uint32_t estimatedSeconds(const StrongFormat& cost) {
    // 1 GiB in 3 passes gives 1048576 * 3 / 786432 = 4 seconds; 64 MiB in 1 pass rounds to 0 and
    // is raised to 1.
    const double seconds = static_cast<double>(cost.memoryKiB) * cost.passes / kibPassesPerSecond;
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(seconds)));
}

} // namespace

std::optional<KeyCost> costNeedingConsent(const unsigned char* data, std::size_t size,
                                          std::optional<std::uint64_t> availableKiB) {
    const auto header = describeContainer(data, size);
    if (!header || !header->strong || !readableCost(*header->strong)) {
        return std::nullopt;
    }
    const StrongFormat& cost = *header->strong;
    const bool aboveUsual =
        cost.memoryKiB > mostMemoryKiBWithoutAsking || cost.passes > mostPassesWithoutAsking;
    // When the available memory is unknown, the fixed limits decide alone.
    const bool aboveAvailable = availableKiB && cost.memoryKiB > *availableKiB;
    if (!aboveUsual && !aboveAvailable) {
        return std::nullopt;
    }
    return KeyCost{cost.memoryKiB, cost.passes, estimatedSeconds(cost)};
}

std::optional<KeyCost> costNeedingConsent(const QByteArray& container) {
    return costNeedingConsent(reinterpret_cast<const unsigned char*>(container.constData()),
                              static_cast<std::size_t>(container.size()), os::availableMemoryKiB());
}

} // namespace veilnote
