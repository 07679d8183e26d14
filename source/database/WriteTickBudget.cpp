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
    // takes in their last store too, which errs on the safe side.
    constexpr double fade = 0.75;
    commitEstimateMs = std::max (nowMs - lastMark, commitEstimateMs * fade);
}

} // namespace vexa
