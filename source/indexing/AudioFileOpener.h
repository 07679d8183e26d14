#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vexa
{

// The one way the product opens an audio file, for analysis, preview and
// rendering alike. Library files are often damaged (cut-off downloads, wrong
// extensions, headers of buggy tools), so nothing a header says is trusted
// before it is checked:
// - the reader of the file's own extension is asked first; the other formats
//   only when it refuses, and the MP3 reader never for a file not named as
//   MP3 (it takes almost any bytes for audio) nor for one whose first frames
//   don't chain like MPEG audio;
// - channels, sample rate, bit depth and length must lie within the bounds
//   below; a reader outside them is refused before anything is decoded;
// - a file of plain samples (WAV, AIFF) is trusted for no more frames than its
//   bytes can hold, so no allocation follows a header's size.
// Any thread; an opener works on the format manager it is given, which the
// caller keeps to one thread.
class AudioFileOpener
{
public:
    // Bounds of a usable header.
    static constexpr int maxChannels = 32;
    static constexpr double minSampleRate = 1000.0;
    static constexpr double maxSampleRate = 384000.0;
    static constexpr int maxBitsPerSample = 64;
    static constexpr double maxSeconds = 2.0 * 60.0 * 60.0;
    // Decoded samples beyond this (+24 dBFS), or not finite, are not audio.
    static constexpr float maxSampleMagnitude = 16.0f;

    enum class Refusal
    {
        none,
        unreadable, // no format reads it, or the file can't be opened
        noFrames,
        sampleRate, // zero or below
        outOfBounds
    };

    struct Opened
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        Refusal refusal = Refusal::none;
        // Why there is no reader, for the log (empty when there is one).
        juce::String problem;
        // Frames the file can really hold: the header's length, less when
        // the bytes of a file of plain samples end sooner.
        juce::int64 trustedFrames = 0;
        bool uncompressed = false;
        bool memoryMapped = false;
    };

    explicit AudioFileOpener (juce::AudioFormatManager& formats);

    // A reader on the stream (taken over either way) of this file.
    Opened open (const juce::File& file, std::unique_ptr<juce::InputStream> stream);
    Opened open (const juce::File& file);

    // A memory-mapped reader of the file's own format, when that format maps
    // (WAV, AIFF) and the file is really of it; otherwise no reader and no
    // problem, and the caller opens the file normally.
    Opened openMapped (const juce::File& file);

    // Whether these bytes start like MPEG audio: after an optional ID3v2 tag,
    // frame headers that chain one to the next.
    static bool looksLikeMpegAudio (juce::InputStream& stream);

    // Replaces what is not finite by silence and clamps the rest to
    // maxSampleMagnitude; true when nothing needed it.
    static bool sanitise (float* samples, int count) noexcept;

private:
    static void checkHeader (const juce::AudioFormatReader& reader, juce::int64 fileSize, Opened& opened);

    juce::AudioFormatManager& formats;
};

} // namespace vexa
