/*
 * Checks that the plugin's look-and-feel is JUCE's default one exactly as long as a processor
 * instance exists, with one shared object however many instances are alive.
 */
#include "ui/kit/VexaLookAndFeel.h"

#include "support/TestHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vexa
{

TEST (DefaultLookAndFeel, TheFirstInstanceInstallsItAndTheLastRemovesIt)
{
    const auto isOurs = []
    { return dynamic_cast<VexaLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr; };
    // Holds only if no processor from an earlier test is still alive, hence an ASSERT before
    // anything is created.
    ASSERT_FALSE (isOurs());

    std::unique_ptr<juce::AudioProcessor> first (createPluginFilter());
    EXPECT_TRUE (isOurs());
    auto* shared = &juce::LookAndFeel::getDefaultLookAndFeel();
    {
        std::unique_ptr<juce::AudioProcessor> second (createPluginFilter());
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared) << "one look-and-feel per process";
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

    first.reset();
    // Pending messages are run before the check, so a removal that is posted rather than immediate
    // counts too.
    test::flushMessages();
    EXPECT_FALSE (isOurs());
}

} // namespace vexa
