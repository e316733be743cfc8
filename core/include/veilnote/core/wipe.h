// Wiping memory that held a secret, in a way the compiler may not remove as a dead store. For
// code outside the core, which does not see the cryptography library.
#pragma once

#include <cstddef>

namespace veilnote {

void wipe(void* data, std::size_t size) noexcept;

} // namespace veilnote
