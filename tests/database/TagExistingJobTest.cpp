/*
 * Checks which files a tag is applied to, given as a map from file id to a name and a folder, with
 * the matching ids as the result. applyTagTo builds a new tag and a new job for each call, so no
 * state passes from one expectation to the next. The last test makes its own job, because it has
 * to cancel it first.
 */
#include "database/TagExistingJob.h"
#include "support/FakeOverlay.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    std::vector<int> applyTagTo (const juce::String& tagName, const TagExistingJob::CandidateFiles& files,
                            ThreadWithModal::Overlay* overlay = nullptr)
    {
        TagNode tag (tagName, 10001, nullptr);
        TagExistingJob job (overlay);
        return job.applyTag (tag, files);
    }
}

TEST (TagExistingJob, MatchesWholeWordsOfTheNameThenTheFolder)
{
    const TagExistingJob::CandidateFiles files {
        { 1, { "BigKickLoop.wav", "Loops" } },
        { 2, { "Kickdrum.wav", "One Shots" } },
        { 3, { "KICK_01.wav", "." } },
        { 4, { "Snare.wav", "Drums/Kick" } },
        { 5, { "Kick.wav", "Kick" } },
        { 6, { "kickdrum.wav", "/lib/kickstart" } },
    };

    // Files 2 and 6 drop out because kick is just the start of a longer word there. File 4 matches
    // through its folder alone, and file 5 is listed once though both its name and its folder
    // match.
    EXPECT_EQ (applyTagTo ("kick", files), (std::vector<int> { 1, 3, 4, 5 }));
    EXPECT_EQ (applyTagTo ("dj", TagExistingJob::CandidateFiles { { 9, { "D J Scratch.wav", "." } }, { 8, { "DJane.wav", "." } } }), std::vector<int> { 9 });
}

TEST (TagExistingJob, NamesThatAreNotOneWordMatchAsAWhole)
{
    const auto emoji = juce::String::fromUTF8 ("\xf0\x9f\x94\xa5");
    const TagExistingJob::CandidateFiles files {
        { 1, { "50%_Kick loop.wav", "." } },
        { 2, { "50x_kick.wav", "." } },
        { 3, { "Deep Bass 1.wav", "." } },
        { 4, { "deep bassline.wav", "." } },
        { 5, { "hot " + emoji + ".wav", "." } },
        { 6, { "Kick.wav", "." } },
    };

    // The percent sign and the underscore are plain characters here: read as SQL wildcards they
    // would let 50x_kick in as well.
    EXPECT_EQ (applyTagTo ("50%_kick", files), std::vector<int> { 1 });
    EXPECT_EQ (applyTagTo ("Deep Bass", files), std::vector<int> { 3 });
    EXPECT_EQ (applyTagTo (emoji, files), std::vector<int> { 5 });
}

TEST (TagExistingJob, ReportsProgressOnItsOverlayAndCancelGivesMinusOne)
{
    TagExistingJob::CandidateFiles files;

    for (int id = 1; id <= 20; ++id)
        files[id] = { "Kick " + juce::String (id) + ".wav", "." };

    test::FakeOverlay overlay;
    EXPECT_EQ (applyTagTo ("kick", files, &overlay).size(), 20u);
    EXPECT_EQ (overlay.getTitle(), "Applying new tag");
    EXPECT_EQ (overlay.flags, ThreadWithModal::progressBarFlag | ThreadWithModal::cancelButtonFlag);
    EXPECT_DOUBLE_EQ (overlay.progress, 1.0);

    TagNode tag ("kick", 10001, nullptr);
    TagExistingJob job (nullptr);
    // Cancelled before the work starts, so the outcome does not depend on timing.
    job.cancel();
    EXPECT_EQ (job.applyTag (tag, files), std::vector<int> { TagExistingJob::cancelledResult });
}

} // namespace vexa
