#include "veilnote/document/key_cost.h"

#include "veilnote/core/secret_stream.h"
#include "veilnote/os/system_memory.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace veilnote {
namespace {

// How long a derivation takes, in units of its own: the memory filled times the passes over
// it, divided among the lanes that run at once.
double workTime(const StrongFormat& cost, unsigned threads) {
    const unsigned atOnce = std::clamp<unsigned>(cost.lanes, 1, std::max(1u, threads));
    return static_cast<double>(cost.memoryKiB) * cost.passes / atOnce;
}

} // namespace

unsigned machineThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<KeyCost> costNeedingConsent(const unsigned char* data, std::size_t size,
                                          std::optional<std::uint64_t> availableKiB,
                                          unsigned threads) {
    const auto header = describeContainer(data, size);
    if (!header || !header->strong || !readableCost(*header->strong)) {
        return std::nullopt;
    }
    const StrongFormat& cost = *header->strong;
    // Veilnote's own cost takes about a second: the unit of the estimate.
    const double timesOwn = workTime(cost, threads) / workTime(StrongFormat{}, threads);
    const bool aboveUsual = cost.memoryKiB > mostMemoryKiBWithoutAsking ||
                            cost.passes > mostPassesWithoutAsking ||
                            timesOwn > mostTimesOwnTimeWithoutAsking;
    const bool aboveAvailable = availableKiB && cost.memoryKiB > *availableKiB;
    if (!aboveUsual && !aboveAvailable) {
        return std::nullopt;
    }
    return KeyCost{cost.memoryKiB, cost.passes,
                   std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(timesOwn)))};
}

std::optional<KeyCost> costNeedingConsent(const QByteArray& container) {
    return costNeedingConsent(reinterpret_cast<const unsigned char*>(container.constData()),
                              static_cast<std::size_t>(container.size()), os::availableMemoryKiB());
}

} // namespace veilnote
