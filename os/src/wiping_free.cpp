// Memory handed back to the allocator is wiped first. Text and passwords pass through many
// buffers that are not ours to wipe (Qt's strings, the text document and its undo stack, line
// edits, clipboard data); without this, what they held would stay readable in freed memory
// until something else happened to reuse it. glibc's own M_PERTURB cannot stand in for this:
// it skips the per-thread cache, where most small blocks go.
//
// Linked into the programs that hold secrets, never into sanitizer builds, which bring their
// own allocator (AddressSanitizer wipes with max_free_fill_size instead).
#include <malloc.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

extern "C" {

void __libc_free(void* block);
void* __libc_malloc(std::size_t size);

void free(void* block) noexcept {
    if (block != nullptr) {
        ::explicit_bzero(block, ::malloc_usable_size(block));
    }
    __libc_free(block);
}

// glibc's realloc frees the old block internally, past the wrapper above, so moving is done
// here: a new block, the bytes copied, the old one wiped and freed.
void* realloc(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return __libc_malloc(size);
    }
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const std::size_t usable = ::malloc_usable_size(block);
    if (size <= usable) {
        return block;
    }
    void* moved = __libc_malloc(size);
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, block, usable);
    free(block);
    return moved;
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, count * size);
}

} // extern "C"
