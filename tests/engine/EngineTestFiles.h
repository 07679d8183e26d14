#pragma once

#include "engine/TimeStretchSampler.h"
#include "platform/MainLog.h"
#include "state/SampleFile.h"
#include "support/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <gtest/gtest.h>

namespace vexa::test
{

// Frame → sample value of one channel.
using Signal = std::function<float (int channel, juce::int64 frame)>;

inline Signal constant (float value)
{
    return [value] (int, juce::int64) { return value; };
}

inline Signal sine (double hz, double rate, float level = 0.5f)
{
    return [=] (int, juce::int64 frame) {
        return level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) frame / rate);
    };
}

// Writes an audio file with a format of the framework (WAV, FLAC, AIFF ...).
inline juce::File writeAudio (const juce::File& file, juce::AudioFormat& format, double rate, int channels,
                              juce::int64 frames, int bits, const Signal& signal)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file));
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));

    if (writer == nullptr)
    {
        ADD_FAILURE() << "no writer for " << file.getFullPathName();
        return file;
    }

    stream.release();
    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer (channels, chunk);

    for (juce::int64 done = 0; done < frames; done += chunk)
    {
        const auto n = (int) std::min ((juce::int64) chunk, frames - done);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, signal (ch, done + i));

        writer->writeFromAudioSampleBuffer (buffer, 0, n);
    }

    return file;
}

inline juce::File writeWav (const juce::File& file, double rate, int channels, juce::int64 frames,
                            const Signal& signal, int bits = 16)
{
    juce::WavAudioFormat wav;
    return writeAudio (file, wav, rate, channels, frames, bits, signal);
}

inline juce::File writeFlac (const juce::File& file, double rate, int channels, juce::int64 frames,
                             const Signal& signal, int bits = 16)
{
    juce::FlacAudioFormat flac;
    return writeAudio (file, flac, rate, channels, frames, bits, signal);
}

inline std::unique_ptr<SampleFile> makeItem (const juce::File& file, double tempo = 120.0, int key = 0)
{
    auto item = std::make_unique<SampleFile>();
    item->setFile (file);
    item->setTempo (tempo);
    item->setKey (key);
    return item;
}

// A prepared sampler rendering plainly (no stretch, no filters) unless told.
struct SamplerRig
{
    juce::SharedResourcePointer<MainLog> log;
    TimeStretchSampler sampler { *log };
    juce::MidiBuffer midi;
    double rate;
    int block;

    explicit SamplerRig (double sampleRate = 44100.0, int blockSize = 512) : rate (sampleRate), block (blockSize)
    {
        sampler.setZeroLatency (true);
        sampler.setStretchEnabled (false);
        sampler.setFiltersEnabled (false);
        sampler.setSnapSetting (1); // whole files in memory: frame-exact timing
        sampler.prepare (blockSize, sampleRate);
    }

    bool load (const SampleFile& item)
    {
        sampler.setSampleFile (item);
        return sampler.waitUntilLoaded (10000);
    }

    // Renders frames in blocks of `blockSize`, appending every channel.
    juce::AudioBuffer<float> render (int frames, int blockSize = -1, int channels = 2)
    {
        blockSize = blockSize > 0 ? blockSize : block;
        juce::AudioBuffer<float> out (channels, frames);
        juce::AudioBuffer<float> buffer (channels, blockSize);

        for (int done = 0; done < frames; done += blockSize)
        {
            const auto n = std::min (blockSize, frames - done);
            sampler.render (buffer, midi, n);
            midi.clear();

            for (int ch = 0; ch < channels; ++ch)
                out.copyFrom (ch, done, buffer, ch, 0, n);
        }

        return out;
    }

    // Frames rendered one at a time until the note stops (at most limit).
    int playedLength (int limit)
    {
        juce::AudioBuffer<float> buffer (2, 1);

        for (int frame = 0; frame < limit; ++frame)
        {
            sampler.render (buffer, midi, 1);
            midi.clear();

            if (! sampler.isNotePlaying())
                return frame + 1;
        }

        return limit;
    }
};

} // namespace vexa::test
