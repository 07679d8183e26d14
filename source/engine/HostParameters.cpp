/*
 * Describes the plug-in's parameters to the host and converts their values to and from text.
 * createLayout registers each parameter with its range, its default and, where given, its text
 * functions, so display and typed entry run through the conversions below. Values stay in the
 * parameter's own unit: gain is a linear factor, a fade is a fraction, and a cutoff is a position
 * that cutoffToHertz maps to a frequency. The conversions work from their arguments and constants
 * alone and need no order of calls.
 */
#include "engine/HostParameters.h"

#include <cmath>

namespace vexa
{

namespace
{
    juce::ParameterID idOf (const juce::String& id) { return { id, 1 }; }

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                          juce::NormalisableRange<float> range, float defaultValue,
                                                          std::function<juce::String (float)> toText,
                                                          std::function<float (const juce::String&)> fromText)
    {
        // The ignored int is the maximum length JUCE passes along, so texts are not shortened to
        // it.
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction ([toText] (float v, int) { return toText (v); });

        // An empty function leaves JUCE's own number parsing in place; the two cutoffs rely on
        // that.
        if (fromText)
            attributes = attributes.withValueFromStringFunction (std::move (fromText));

        return std::make_unique<juce::AudioParameterFloat> (idOf (id), name, range, defaultValue, attributes);
    }
}

juce::NormalisableRange<float> HostParameters::gainRange()
{
    // Steps counted from the range's start would miss 1.0 (the default read
    // back as 1.0001); counted from zero, unity gain is a legal value.
    juce::NormalisableRange<float> range {
        minGain, maxGain, [] (float start, float end, float proportion)
        { return start + (end - start) * proportion; },
        [] (float start, float end, float value)
        { return (value - start) / (end - start); },
        [] (float start, float end, float value)
        {
            // 0.5004 becomes 500.4 steps, rounds to 500 and gives 0.5. The lowest gain, 0.0630957,
            // would round to 0.063, just under the range, so the limit afterwards brings it back
            // to the start.
            const auto snapped = (float) (std::round ((double) value / (double) gainStep) * (double) gainStep);
            return juce::jlimit (start, end, snapped);
        }
    };
    // JUCE snaps through the function above when one is set, so this interval doesn't bring back
    // steps counted from the start.
    range.interval = gainStep; // the number of steps hosts are told
    return range;
}

juce::AudioProcessorValueTreeState::ParameterLayout HostParameters::createLayout()
{
    // The order of these calls is the host's index order: a parameter put between two others
    // shifts the index of those after it.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (gain, "Gain", gainRange(), 1.0f, gainToText, textToGain));

    layout.add (std::make_unique<juce::AudioParameterBool> (
        idOf (filtersEnabled), "Filters Enabled", false,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction ([] (bool on, int) { return switchToText (on); })
            .withValueFromStringFunction ([] (const juce::String& text) { return textToSwitch (text); })));

    // The defaults sit at the two ends of the scale, high pass lowest and low pass highest, so
    // together they leave the whole range open.
    layout.add (makeFloat (highPassCutoff, "High Pass Cutoff", { 0.0f, maxCutoff, cutoffStep }, 0.0f, cutoffToText, {}));
    layout.add (makeFloat (lowPassCutoff, "Low Pass Cutoff", { 0.0f, maxCutoff, cutoffStep }, maxCutoff, cutoffToText, {}));
    // The step is far finer than a float can resolve across most of the range, so fades are in
    // effect continuous.
    layout.add (makeFloat (fadeIn, "Fade In", { 0.0f, 1.0f, continuousStep }, 0.0f, fadeToText, textToFade));
    layout.add (makeFloat (fadeOut, "Fade Out", { 0.0f, 1.0f, continuousStep }, 0.0f, fadeToText, textToFade));

    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (random), "Random", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (randomBack), "Random Back", false));

    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (midiMode), "MIDI Mode", midiModeNames(), 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (playbackMode), "Playback Mode", playbackModeNames(), 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (stretchType), "Stretch Type", stretchTypeNames(), 0));

    layout.add (makeFloat (transpose, "Transpose", { -maxTranspose, maxTranspose, transposeStep }, 0.0f,
                           transposeToText, textToTranspose));
    return layout;
}

float HostParameters::cutoffToHertz (float position)
{
    // The exponent is formed from the single-precision constants, the power taken in double.
    const auto exponent = (double) cutoffFactor * (double) position + (double) cutoffOffset;
    // Position 0 gives exponent 3 and about 20.1 Hz, position 70 gives 6.5 and about 665 Hz.
    // Position 140 gives 10 and about 22026 Hz, which the limit cuts to 22000.
    const auto hertz = (float) std::pow ((double) cutoffBase, exponent);
    return juce::jlimit (minCutoffHz, maxCutoffHz, hertz);
}

juce::String HostParameters::gainToText (float value)
{
    // The gain range starts above zero, so the logarithm stays finite for its values; 1.0 reads
    // "0.0dB" and the top of the range "+10.0dB".
    const auto decibels = 20.0 * std::log10 ((double) value);
    return (decibels > 0.0 ? "+" : "") + juce::String (decibels, 1) + "dB";
}

float HostParameters::textToGain (const juce::String& text)
{
    // Parsing stops at the unit, so "-6.0dB" gives about 0.501. Text without a number reads as 0
    // dB, which is unity gain.
    return (float) std::pow (10.0, text.getDoubleValue() / 20.0);
}

juce::String HostParameters::switchToText (bool on) { return on ? "On" : "Off"; }

// Only "on", in any case, switches on; other text, even with a space around it, means off.
bool HostParameters::textToSwitch (const juce::String& text) { return text.toLowerCase() == "on"; }

juce::String HostParameters::cutoffToText (float position)
{
    const auto hertz = cutoffToHertz (position);

    if (hertz < 1000.0f)
        return juce::String (juce::roundToInt (hertz)) + "Hz";

    return juce::String (hertz / 1000.0f, 1) + "kHz";
}

juce::String HostParameters::fadeToText (float fraction) { return juce::String (fraction * 100.0f, 1) + "%"; }

float HostParameters::textToFade (const juce::String& text) { return text.getFloatValue() / 100.0f; }

juce::String HostParameters::transposeToText (float semitones)
{
    // Rounding comes before the sign is chosen, so a tiny value such as 0.004 shows no plus.
    auto hundredths = std::round ((double) semitones * 100.0) / 100.0;

    // Negative zero compares equal to 0.0, so the assignment drops its sign.
    if (hundredths == 0.0)
        hundredths = 0.0; // never "-0:00"

    // The digits after the colon are hundredths of a semitone: 1.5 reads "+1:50".
    return (hundredths > 0.0 ? "+" : "") + juce::String (hundredths, 2).replaceCharacter ('.', ':');
}

float HostParameters::textToTranspose (const juce::String& text)
{
    // Undoes transposeToText: "+1:50" becomes "1.50" and then 1.5. A typed "1:5" also means 1.5.
    return text.replaceCharacter (':', '.').removeCharacters ("+").getFloatValue();
}

const juce::StringArray& HostParameters::midiModeNames()
{
    // The parameter's value is an index into this list, so moving a name changes what a stored
    // index means.
    static const juce::StringArray names { "Loop", "Full", "Stop" };
    return names;
}

const juce::StringArray& HostParameters::playbackModeNames()
{
    static const juce::StringArray names { "Forward", "Reverse", "Ping-pong - forward-reverse",
                                           "Ping-pong - reverse-forward" };
    return names;
}

const juce::StringArray& HostParameters::stretchTypeNames()
{
    static const juce::StringArray names { "Normal", "Drums", "Smooth" };
    return names;
}

} // namespace vexa
