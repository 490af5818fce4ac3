/*
 * Replaces the process's malloc, calloc, realloc and free, handing each request on to glibc's
 * __libc_ entry points and keeping its figures in thread-local variables, so other threads do not
 * disturb a test. An allocation first asks refuse, which can turn it down before glibc is reached;
 * a block that does come back passes through counted. A test calls resetCount, then failAfter if
 * it wants failures, and disarm once the code under test has returned.
 */
#include "AllocationProbe.h"

#include <cerrno>
#include <cstdint>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

thread_local std::size_t allocations = 0;
// Signed, because freeing a block obtained before resetCount takes it below zero.
thread_local long live = 0;
thread_local bool armed = false;
thread_local std::size_t successesLeft = 0;

// After failAfter(1) the first call lowers successesLeft to 0 and passes; the second finds 0 and
// is refused, and so on until disarm.
bool refuse() {
    if (!armed) return false;
    if (successesLeft == 0) return true;
    --successesLeft;
    return false;
}

void* counted(void* block) {
    if (block != nullptr) {
        ++allocations;
        ++live;
    }
    return block;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    if (refuse()) {
        errno = ENOMEM;
        return nullptr;
    }
    return counted(__libc_malloc(size));
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    if (refuse()) {
        errno = ENOMEM;
        return nullptr;
    }
    return counted(__libc_calloc(count, size));
}

extern "C" void* realloc(void* block, std::size_t size) {
    if (refuse()) {
        errno = ENOMEM;
        return nullptr;
    }
    if (block != nullptr) --live;
    return counted(__libc_realloc(block, size));
}

extern "C" void free(void* block) {
    if (block != nullptr) --live;
    __libc_free(block);
}

namespace allocationProbe {

std::size_t count() { return allocations; }
void resetCount() {
    allocations = 0;
    live = 0;
}
void failAfter(std::size_t successes) {
    successesLeft = successes;
    armed = true;
}
void disarm() { armed = false; }
long outstanding() { return live; }

}  // namespace allocationProbe
