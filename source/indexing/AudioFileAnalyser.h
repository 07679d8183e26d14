#pragma once

#include "platform/MainLog.h"
#include "state/AnalysisResult.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>
#include <vector>

namespace vexa
{

class WatchedInputStream;

// Measures one library file: size, creation date, length, content hash,
// peak, loop or one-shot, and tempo and key from its name. One analyser per
// thread (the "analysis" thread); the name parsers keep no state and may be
// called from any thread.
//
// The audio is decoded in blocks, so memory stays bounded whatever the
// file's length; hash, peak and loop decision are the same as decoding the
// whole file at once would give.
class AudioFileAnalyser
{
public:
    AudioFileAnalyser();

    // Lines are written only while a log is set (analysis logging on).
    void setLog (MainLog* logToUse) noexcept { log = logToUse; }

    // Asked before every block: once it says stop, the decode ends there and
    // leaves the record unfinished; the caller discards it.
    void setStopCheck (std::function<bool()> check) { stopCheck = std::move (check); }

    // Fills the record (fileId and sourceId set by the caller, the rest at
    // their empty values). A file that can't be used as audio gets length -2.
    void doAnalysis (const juce::File& file, AnalysisResult& result);

    // Sets tempo (and loop when the name states a tempo); needs length.
    static void tempoFromFileName (const juce::String& name, AnalysisResult& result);

    // Sets loop from the name, the length and channel 0's levels.
    static void detectLoop (const juce::String& name, const juce::AudioBuffer<float>& samples, AnalysisResult& result);

    static void keyFromFileName (const juce::String& name, AnalysisResult& result);

    // One note token (separators removed: "Bbmaj", "F#m", "Aminor") to its key number, or 0.
    static int keyIndexFromNoteName (const juce::String& token);

    // The file name without its extension, as the name parsers take it.
    static juce::String nameForParsing (const juce::File& file);

    // The three stretches of channel 0 whose levels tell a loop from a
    // one-shot, worked out from the length and tempo before decoding.
    struct LoopSegments
    {
        juce::int64 length = 0;
        juce::int64 starts[3] {};   // first, middle, last
    };

    static LoopSegments planLoopSegments (juce::int64 numFrames, const AnalysisResult& result);
    // One-shot when the last stretch (and the middle) differ much from the first.
    static bool levelsSayLoop (double first, double middle, double last);
    // Loop or one-shot from the name and length alone; unset when the levels decide.
    static std::optional<bool> loopFromNameAndLength (const juce::String& name, const AnalysisResult& result);

    static constexpr double minimumLoopLengthMs = 1200.0;
    static constexpr double maximumLoopLengthMs = 30000.0;
    static constexpr int blockFrames = 32768;
    static constexpr int readBufferBytes = 256 * 1024;
    // Beyond this many samples of the channels after the first, those
    // channels are decoded again for the hash rather than held.
    static constexpr juce::int64 maxHeldSamples = 8 * 1024 * 1024;

private:
    bool shouldAbort() const { return stopCheck != nullptr && stopCheck(); }
    // Leaves the record as for a file that can't be used as audio.
    static void refuse (AnalysisResult& result);
    void logLine (const juce::String& text);

    bool measure (juce::AudioFormatReader& reader, AnalysisResult& result, const juce::String& name,
                  WatchedInputStream& stream);
    // Decodes a block (with intoHeld, the channels after the first straight
    // into their held copies), checks it is audio and raises the peak.
    bool readBlock (juce::AudioFormatReader& reader, juce::int64 position, int count, WatchedInputStream& stream,
                    bool intoHeld = false);
    bool hashChannelAgain (juce::AudioFormatReader& reader, int channel, void* hashState, WatchedInputStream& stream);

    juce::AudioFormatManager formats;
    juce::AudioBuffer<float> block;
    std::vector<std::vector<float>> heldChannels;
    std::vector<float*> blockDestinations;
    // Lent to the stream of each file in turn.
    std::vector<char> readBuffer;
    MainLog* log = nullptr;
    std::function<bool()> stopCheck;
    bool notAudio = false;
    float peak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (AudioFileAnalyser)
};

} // namespace vexa
