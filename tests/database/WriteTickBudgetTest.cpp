#include "database/WriteTickBudget.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct Tick
    {
        int results = 0;
        double totalMs = 0.0;
    };

    // One tick on a clock of our own: each result takes resultMs to store and
    // the commit commitMs.
    Tick runTick (WriteTickBudget& budget, double& clockMs, double budgetMs, double resultMs, double commitMs)
    {
        const auto start = clockMs;
        budget.begin (clockMs, budgetMs);
        Tick tick;

        do
        {
            clockMs += resultMs;
            ++tick.results;
        } while (tick.results < 1000 && budget.roomForAnother (clockMs));

        clockMs += commitMs;
        budget.committed (clockMs);
        tick.totalMs = clockMs - start;
        return tick;
    }
}

TEST (WriteTickBudget, EachTickTakesTheMostResultsWhoseWritesAndCommitFitItsBudget)
{
    struct Case
    {
        double budgetMs, resultMs, commitMs;
        int results;
    };

    const Case cases[] = {
        { 1.0, 0.05, 0.42, 11 },
        { 1.0, 0.10, 0.33, 6 },
        { 0.9, 0.05, 0.78, 2 },
        { 1.0, 0.30, 0.50, 1 }, // one result is always written
        { 0.0, 0.01, 0.01, 1 },
        { 60000.0, 0.05, 0.40, 1000 },
    };

    for (const auto& c : cases)
    {
        WriteTickBudget budget;
        double clockMs = 1000.0;

        // The first ticks learn what a commit costs; from then on, and with
        // the commit steady, every tick takes the same number.
        runTick (budget, clockMs, c.budgetMs, c.resultMs, c.commitMs);
        runTick (budget, clockMs, c.budgetMs, c.resultMs, c.commitMs);

        for (int i = 0; i < 5; ++i)
        {
            const auto tick = runTick (budget, clockMs, c.budgetMs, c.resultMs, c.commitMs);
            EXPECT_EQ (tick.results, c.results) << "budget " << c.budgetMs << ", results of " << c.resultMs << " ms, commit "
                                                << c.commitMs << " ms, tick " << i;

            if (tick.results > 1)
            {
                EXPECT_LE (tick.totalMs, c.budgetMs + 1.0e-9) << "the commit is inside the budget";
            }
        }
    }
}

TEST (WriteTickBudget, ASlowCommitKeepsTheNextTicksShortUntilItFades)
{
    WriteTickBudget budget;
    double clockMs = 0.0;
    EXPECT_EQ (runTick (budget, clockMs, 1.0, 0.06, 0.42).results, 8) << "before any commit, one of 0.5 ms is assumed";
    EXPECT_EQ (runTick (budget, clockMs, 1.0, 0.06, 0.42).results, 9) << "then the commit as measured";

    // A commit held up for 4 ms (a disk or a busy core): the ticks after it
    // write one result each rather than risk another long one.
    runTick (budget, clockMs, 1.0, 0.06, 4.0);
    EXPECT_DOUBLE_EQ (budget.getCommitEstimateMs(), 1.0) << "learnt as no more than the budget";
    EXPECT_EQ (runTick (budget, clockMs, 1.0, 0.06, 0.42).results, 1);

    int ticks = 0;

    while (runTick (budget, clockMs, 1.0, 0.06, 0.42).results < 9 && ticks < 50)
        ++ticks;

    EXPECT_LT (ticks, 6) << "back to full ticks once the slow commit has faded";
    EXPECT_NEAR (budget.getCommitEstimateMs(), 0.42, 1.0e-9);
}

} // namespace vexa
