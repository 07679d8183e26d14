#include "engine/HostParameters.h"
#include "engine/TonalithPluginProcessor.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // A processor without a controller: parameters only.
    struct ParameterFixture : public ::testing::Test
    {
        TonalithPluginProcessor processor { {} };

        juce::RangedAudioParameter& param (const juce::String& id)
        {
            auto* p = processor.getParameterState().getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        juce::String textOf (const juce::String& id, float value)
        {
            auto& p = param (id);
            return p.getText (p.convertTo0to1 (value), 1024);
        }

        float valueOf (const juce::String& id, const juce::String& text)
        {
            auto& p = param (id);
            return p.convertFrom0to1 (p.getValueForText (text));
        }
    };
}

TEST_F (ParameterFixture, TheTwelveParametersHaveTheirIdsNamesRangesAndDefaultsInHostOrder)
{
    struct Expected
    {
        const char* id;
        const char* name;
        float start, end, interval, defaultValue;
    };

    const Expected table[] = {
        { "Gain", "Gain", 0.0630957f, 3.1622779f, 0.001f, 1.0f },
        { "FiltersEnbabled", "Filters Enabled", 0.0f, 1.0f, 1.0f, 0.0f },
        { "HighPassCutoff", "High Pass Cutoff", 0.0f, 140.0f, 0.001f, 0.0f },
        { "LowPassCutoff", "Low Pass Cutoff", 0.0f, 140.0f, 0.001f, 140.0f },
        { "FadeIn", "Fade In", 0.0f, 1.0f, 1.0e-30f, 0.0f },
        { "FadeOut", "Fade Out", 0.0f, 1.0f, 1.0e-30f, 0.0f },
        { "Random", "Random", 0.0f, 1.0f, 1.0f, 0.0f },
        { "RandomBack", "Random Back", 0.0f, 1.0f, 1.0f, 0.0f },
        { "MIDImode", "MIDI Mode", 0.0f, 2.0f, 1.0f, 0.0f },
        { "PlaybackMode", "Playback Mode", 0.0f, 3.0f, 1.0f, 0.0f },
        { "StretchType", "Stretch Type", 0.0f, 2.0f, 1.0f, 0.0f },
        { "Transpose", "Transpose", -12.0f, 12.0f, 0.01f, 0.0f },
    };

    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), HostParameters::count);

    for (int i = 0; i < HostParameters::count; ++i)
    {
        const auto& e = table[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (e.id);

        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.interval, e.interval);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        // Every default is a legal value read back as itself (Gain's steps once
        // counted from its lower end, so its default read 1.0001).
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getValue()), e.defaultValue);
        EXPECT_FLOAT_EQ (range.snapToLegalValue (e.defaultValue), e.defaultValue);
    }

    EXPECT_EQ (processor.getParameterState().state.getType().toString(), "PARAMETERS");
}

TEST_F (ParameterFixture, ValuesShowAsTheHostDisplaysThem)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    const Case table[] = {
        { "Gain", 1.0f, "0.0dB" },         { "Gain", 2.0f, "+6.0dB" },        { "Gain", 0.5f, "-6.0dB" },         { "Gain", 3.1622779f, "+10.0dB" },
        { "HighPassCutoff", 0.0f, "20Hz" }, { "HighPassCutoff", 60.0f, "403Hz" },
        { "HighPassCutoff", 78.0f, "992Hz" }, { "HighPassCutoff", 79.0f, "1.0kHz" },
        { "LowPassCutoff", 80.0f, "1.1kHz" }, { "LowPassCutoff", 140.0f, "22.0kHz" },
        { "FadeIn", 0.5f, "50.0%" },        { "FadeOut", 0.0f, "0.0%" },
        { "Transpose", 1.5f, "+1:50" },     { "Transpose", -0.25f, "-0:25" },   { "Transpose", 0.0f, "0:00" },
        { "FiltersEnbabled", 1.0f, "On" },  { "FiltersEnbabled", 0.0f, "Off" },
        { "MIDImode", 1.0f, "Full" },       { "PlaybackMode", 2.0f, "Ping-pong - forward-reverse" },
        { "StretchType", 2.0f, "Smooth" },
    };

    for (const auto& c : table)
        EXPECT_EQ (textOf (c.id, c.value), c.text) << c.id << " at " << c.value;

    EXPECT_EQ (HostParameters::gainToText (1.0f), "0.0dB");
    EXPECT_EQ (HostParameters::transposeToText (-0.001f), "0:00");
}

TEST_F (ParameterFixture, TypedTextsGiveTheirValues)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };

    const Case table[] = {
        { "Gain", "6", 1.995f },            { "Gain", "-40", 0.0630957f },     { "Gain", "0dB", 1.0f },
        { "Transpose", "1:50", 1.5f },      { "Transpose", "+1:50", 1.5f },    { "Transpose", "-0:25", -0.25f },
        { "FadeIn", "50", 0.5f },           { "HighPassCutoff", "60", 60.0f },
        { "FiltersEnbabled", "off", 0.0f }, { "FiltersEnbabled", "OFF", 0.0f }, { "FiltersEnbabled", "yes", 0.0f },
        { "FiltersEnbabled", "ON", 1.0f },  { "FiltersEnbabled", "on", 1.0f },
        { "StretchType", "Drums", 1.0f },
    };

    for (const auto& c : table)
        EXPECT_NEAR (valueOf (c.id, c.text), c.value, 0.0005f) << c.id << " typed " << c.text;

    // Below the range the text still converts without a floor; the range limits it.
    EXPECT_NEAR (HostParameters::textToGain ("-40"), 0.01f, 1.0e-6f);
}

TEST (HostParametersCutoff, PositionsMapToHertzOnTheExponentialScale)
{
    EXPECT_NEAR (HostParameters::cutoffToHertz (0.0f), 20.09f, 0.01f);
    EXPECT_NEAR (HostParameters::cutoffToHertz (60.0f), 403.4f, 0.1f);
    EXPECT_EQ (HostParameters::cutoffToHertz (140.0f), 22000.0f);
    EXPECT_EQ (HostParameters::cutoffToHertz (-200.0f), 20.0f);
}

} // namespace vexa
