/*
 * Turns typed durations into seconds and checks them against a table, then against the text the
 * formatter makes.
 */
#include "platform/formatSeconds.h"
#include "platform/parseSeconds.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (ParseSeconds, ReadsWhatTheFadeFieldsShowAndWhatUsersType)
{
    // Minutes count as 60 when seconds follow: "1m30.5s" is 60 + 30.5, but "1m" alone gives 1. The
    // sign and the e are passed over, so "1e999" is 1999.
    const struct
    {
        const char* text;
        double seconds;
    } cases[] = {
        { "250ms", 0.25 },
        { "1m", 1.0 },
        { "1.5secs", 1.5 },
        { "1m30.5s", 90.5 },
        { "2m0s", 120.0 },
        { "440", 440.0 },
        { "-6", 6.0 },
        { "abc", 0.0 },
        { "", 0.0 },
        { "1e999", 1999.0 },
        { "-0", 0.0 },
        { " 1M5S ", 65.0 },
        { "60secs", 60.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (parseSeconds (c.text), c.seconds) << c.text;

    // What the fields show reads back as the same duration.
    for (const auto seconds : { 0.5, 1.5, 10.0, 60.0, 90.5, 120.0 })
        EXPECT_NEAR (parseSeconds (formatSeconds (seconds)), seconds, 1.0e-9) << formatSeconds (seconds);
}

} // namespace vexa
