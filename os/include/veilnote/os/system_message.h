// The system's own words for an error number, from any thread (strerror may share one buffer
// between threads, and the file tool reports from its own).
#pragma once

#include <string>

namespace veilnote::os {

std::string systemMessage(int errorNumber);

} // namespace veilnote::os
