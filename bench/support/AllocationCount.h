#pragma once

#include <cstdint>

// Counts the allocations of the whole process, on every thread: each call of the global
// operator new, and each call of malloc, calloc or realloc (which libpq, unixODBC and the
// ODBC drivers make, and under which operator new itself allocates). Linking this file
// into a program replaces both for all of it; the allocations themselves are the
// system's as before.
namespace allocationcount {

std::uint64_t News();
std::uint64_t Mallocs();

// The allocations made between its making and a call of Take.
class Span {
public:
    Span() : news_(News()), mallocs_(Mallocs()) {}

    struct Made {
        std::uint64_t news;
        std::uint64_t mallocs;
    };
    Made Take() const { return {News() - news_, Mallocs() - mallocs_}; }

private:
    std::uint64_t news_;
    std::uint64_t mallocs_;
};

} // namespace allocationcount
