#pragma once

#include <chrono>

namespace engine {

class WaitBudget;

// How the callers of one engine wait for the jobs of its databases, as the program asked
// (EngineOptions): what every count's wait is booked on, whether an open's is too, and how
// soon the program asks for the same count again, which is how long a late answer is kept.
struct CallerWaits {
    WaitBudget& counts;
    // Null where an open waits as long as its deadline says: a program that opens once, at
    // its start, and whose table stays closed when the open fails.
    WaitBudget* opens = nullptr;
    // Zero for a program that counts once.
    std::chrono::milliseconds again{0};
};

} // namespace engine
