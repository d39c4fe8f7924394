#include "AllocationCount.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> news{0};
std::atomic<std::uint64_t> mallocs{0};

} // namespace

// glibc's own allocator under its exported names, which the counting functions below
// hand every call to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
}

void* operator new(std::size_t size) {
    news.fetch_add(1, std::memory_order_relaxed);
    if (void* made = std::malloc(size == 0 ? 1 : size)) {
        return made;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void operator delete(void* pointer) noexcept {
    std::free(pointer);
}

void operator delete[](void* pointer) noexcept {
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t /*size*/) noexcept {
    std::free(pointer);
}

void operator delete[](void* pointer, std::size_t /*size*/) noexcept {
    std::free(pointer);
}

namespace allocationcount {

std::uint64_t News() {
    return news.load(std::memory_order_relaxed);
}

std::uint64_t Mallocs() {
    return mallocs.load(std::memory_order_relaxed);
}

} // namespace allocationcount
