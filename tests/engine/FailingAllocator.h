#pragma once

#include <cstddef>

// Replaces the global operator new of the program it is linked into, so that a test can
// make every allocation after the first `allowed` ones fail with std::bad_alloc.
class FailingAllocator {
public:
    // From now on, `allowed` more allocations succeed and every later one fails.
    static void FailAfter(std::size_t allowed);
    // Every allocation succeeds again.
    static void Disarm();
    // Whether an allocation failed since the last FailAfter.
    static bool Failed();
};
