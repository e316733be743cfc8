// Threads beside the callers, parked between jobs and reused: starting a thread costs about as
// much as hashing a few hundred kilobytes (and much more under a sanitizer), and every call with
// a long body needs one or two.
#pragma once

#include <functional>
#include <future>

namespace veilnote::helpers {

// Runs `job` on a free helper thread, starting one when none is free. The future is ready once
// the job has ended, holding its exception if it threw one.
std::future<void> run(std::function<void()> job);

} // namespace veilnote::helpers
