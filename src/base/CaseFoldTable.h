#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

// One run of Unicode's simple case folding: the characters from `first` to `last`, every
// `step`-th of them, each fold to itself plus `offset`.
struct CaseFoldRun {
    std::uint32_t first;
    std::uint32_t last;
    std::uint8_t step;
    std::int32_t offset;
};

// The runs, sorted by `first`, none overlapping (CaseFoldTable.cpp, which
// scripts/casefold_table.py writes from Unicode's data).
extern const CaseFoldRun CaseFoldRuns[];
extern const std::size_t CaseFoldRunCount;

} // namespace base
