#pragma once

namespace vexa
{

// How many results one write tick takes on. Another result is begun only
// while the time spent, one more result as long as the last and the commit
// still fit in the budget, so that the tick ends within it, commit included.
// The commit's cost is learnt from the ticks before: the slowest recent one,
// at most the budget, fading by a fifth a tick. Times in milliseconds of one clock; one tick at
// a time, on one thread.
class WriteTickBudget
{
public:
    // Before any commit has been measured.
    static constexpr double firstCommitEstimateMs = 0.5;

    void begin (double nowMs, double budgetMs) noexcept;
    // After each result stored: whether another fits.
    bool roomForAnother (double nowMs) noexcept;
    // The tick's transaction has just committed.
    void committed (double nowMs) noexcept;

    double getCommitEstimateMs() const noexcept { return commitEstimateMs; }

private:
    double budget = 0.0, start = 0.0, lastMark = 0.0;
    double commitEstimateMs = firstCommitEstimateMs;
};

} // namespace vexa
