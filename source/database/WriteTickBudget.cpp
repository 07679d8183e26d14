#include "database/WriteTickBudget.h"

#include <algorithm>

namespace vexa
{

void WriteTickBudget::begin (double nowMs, double budgetMs) noexcept
{
    budget = budgetMs;
    start = lastMark = nowMs;
}

bool WriteTickBudget::roomForAnother (double nowMs) noexcept
{
    const auto lastResultMs = nowMs - lastMark;
    lastMark = nowMs;
    return (nowMs - start) + lastResultMs + commitEstimateMs <= budget;
}

void WriteTickBudget::committed (double nowMs) noexcept
{
    // Measured from the last check: when the records ran out first, that
    // takes in their last store too, which errs on the safe side. A commit
    // held up past the whole budget (a disk, a busy core) says no more about
    // the next one than a commit of the whole budget would.
    constexpr double fade = 0.8;
    commitEstimateMs = std::max (std::min (nowMs - lastMark, budget), commitEstimateMs * fade);
}

} // namespace vexa
