#include "FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<std::size_t> remaining{0};
std::atomic<bool> failed{false};

// Whether the next allocation is allowed; counts it when armed.
bool MayAllocate() {
    if (!armed.load()) {
        return true;
    }
    std::size_t left = remaining.load();
    while (left > 0 && !remaining.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0) {
        return true;
    }
    failed.store(true);
    return false;
}

void* Allocate(std::size_t size) {
    if (!MayAllocate()) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    void* memory = Allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace

void FailingAllocator::FailAfter(std::size_t allowed) {
    failed.store(false);
    remaining.store(allowed);
    armed.store(true);
}

void FailingAllocator::Disarm() {
    armed.store(false);
}

bool FailingAllocator::Failed() {
    return failed.load();
}

// Every form of new and delete goes through malloc and free, so that memory taken by
// one form and given back by another stays consistent, also under AddressSanitizer.
void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
