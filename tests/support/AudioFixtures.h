#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <xxhash.h>

#include <cmath>
#include <functional>

namespace vexa::test
{

// Samples on the 16-bit grid, so every format that keeps 16 bits decodes
// them unchanged. shape (channel, frame) gives a value in [-1, 1).
inline juce::AudioBuffer<float> makeSignal (int channels, int frames, const std::function<double (int, int)>& shape)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, (float) (std::round (shape (c, i) * 32767.0) / 32768.0));

    return buffer;
}

// A tone that fades to nothing: a one-shot by its levels.
inline double decaying (int channel, int frame, int frames)
{
    const auto envelope = 1.0 - (double) frame / (double) frames;
    return 0.8 * envelope * envelope * std::sin (0.05 * frame + channel);
}

// A steady tone: a loop by its levels.
inline double steady (int channel, int frame)
{
    return 0.5 * std::sin (0.03 * frame + 0.5 * channel);
}

inline bool writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                        double sampleRate, int bits, int quality = 0)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, quality));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate = 8000.0,
                      int bits = 16)
{
    juce::WavAudioFormat wav;
    return writeAudio (wav, file, buffer, sampleRate, bits);
}

// The content hash as defined: channel after channel, little-endian floats.
inline juce::uint64 contentHash (const juce::AudioBuffer<float>& buffer)
{
    auto* state = XXH64_createState();
    XXH64_reset (state, 0);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        XXH64_update (state, buffer.getReadPointer (c), (size_t) buffer.getNumSamples() * sizeof (float));

    const auto hash = XXH64_digest (state);
    XXH64_freeState (state);
    return hash;
}

// The whole file decoded at once: what the analysis must agree with.
inline juce::AudioBuffer<float> decodeWhole (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> whole ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (whole.getArrayOfWritePointers(), whole.getNumChannels(), 0, whole.getNumSamples());
    return whole;
}

inline double peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

    return peak > 0.0f ? (double) peak : 1.0;
}

} // namespace vexa::test
