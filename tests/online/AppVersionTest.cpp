/*
 * Checks how AppVersion turns a dotted version text into one number, a beta flag and a beta
 * number, and what it writes for the log. The code is the first number * 100000 + the second *
 * 1000 + the third, so "1.5.2" gives 105002.
 */
#include "online/AppVersion.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexa
{

TEST (AppVersion, ParsesVersionTexts)
{
    struct Case
    {
        const char* text;
        int code;
        bool beta;
        int betaNumber;
        int numParts;
    };

    // Missing or unreadable numbers count as 0 and pieces after the third do not change the code.
    // Signs are obeyed: " 2.-1.+3" gives 200000 - 1000 + 3 = 199003.
    const Case cases[] = {
        { "1.5.2", 105002, false, 0, 3 },
        { "1.5.10", 105010, false, 0, 3 },
        { "1.6.0.beta2", 106000, true, 2, 4 },
        // Only the word goes: the empty piece stays and the beta number is 0.
        { "1.6.0.beta.2", 106000, true, 0, 5 },
        { "1.5", 105000, false, 0, 2 },
        { "1.5.2.3.4", 105002, false, 0, 5 },
        { "garbage", 0, false, 0, 1 },
        { "", 0, false, 0, 0 },
        { " 2.-1.+3", 199003, false, 0, 3 },
        // No range check: these two share a code.
        { "1.100.0", 200000, false, 0, 3 },
        { "99999999999.0.0", std::numeric_limits<int>::max(), false, 0, 3 },
    };

    for (const auto& c : cases)
    {
        AppVersion version;
        version.parse (c.text);
        SCOPED_TRACE (c.text);
        EXPECT_EQ (version.text, c.text);
        EXPECT_EQ (version.code, c.code);
        EXPECT_EQ (version.beta, c.beta);
        EXPECT_EQ (version.betaNumber, c.betaNumber);
        EXPECT_EQ (version.parts.size(), c.numParts);
    }
}

TEST (AppVersion, DescribesItselfForTheLog)
{
    AppVersion fresh;
    // Before any parse the text is empty and the beta suffix is left out.
    EXPECT_EQ (fresh.toString(), "AppVersion:: . Value 0");

    AppVersion version;
    version.parse ("1.6.0.beta2");
    EXPECT_EQ (version.toString(), "AppVersion:: 1.6.0.beta2. Value 106000 b2");
}

} // namespace vexa
