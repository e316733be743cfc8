#include "veilnote/core/engine_tuning.h"

#include <atomic>

namespace veilnote::tuning {
namespace {
std::atomic<std::uint64_t> threshold{defaultParallelHashThreshold};
} // namespace

void setParallelHashThreshold(std::uint64_t bytes) {
    threshold = bytes;
}
std::uint64_t parallelHashThreshold() {
    return threshold;
}

} // namespace veilnote::tuning
