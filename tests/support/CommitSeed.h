#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <iostream>

namespace vexa::test
{

// A seed for generated inputs that changes with every commit and stays the
// same for every run of it: VEXA_TEST_SEED when set (to replay a failure),
// else the first hex digits of the checkout's commit. Printed either way.
inline juce::int64 commitSeed (const char* what)
{
    juce::int64 seed = 0;
    juce::String origin;

    if (const auto* given = std::getenv ("VEXA_TEST_SEED"); given != nullptr && *given != 0)
    {
        seed = juce::String (given).getLargeIntValue();
        origin = "VEXA_TEST_SEED";
    }
    else
    {
        juce::ChildProcess git;
        const auto commit = git.start (juce::StringArray { "git", "-C", VEXA_TEST_SOURCE_DIR, "rev-parse", "HEAD" })
                                ? git.readAllProcessOutput().trim()
                                : juce::String();
        seed = commit.length() >= 8 ? (juce::int64) (commit.substring (0, 8).getHexValue64() % 1000000) : 1;
        origin = "commit " + commit.substring (0, 12);
    }

    std::cout << what << ": seed " << seed << " (from " << origin << "; replay with VEXA_TEST_SEED=" << seed << ")"
              << std::endl;
    return seed;
}

} // namespace vexa::test
