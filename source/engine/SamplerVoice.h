#pragma once

#include "engine/TuningTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vexa
{

class BufferedSampleReader;

// The preview engine's single voice: reads the sample from its reader at a
// fractional position with linear interpolation, applies the fade ramps and
// moves forward, backward or back and forth through the region.
// Rendering thread only, except the atomic region, fade and mode values,
// which the message thread writes through the sampler.
class SamplerVoice
{
public:
    static constexpr int previewChannel = 20;
    static constexpr int loopsForever = std::numeric_limits<int>::max();

    enum Mode
    {
        forward = 0,
        reverse = 1,
        pingPongForward = 2,
        pingPongReverse = 3
    };

    SamplerVoice() = default;

    // Starts a note on the reader (none: the voice stays silent).
    void start (int noteNumber, int midiChannel, BufferedSampleReader* readerToUse, bool stretcherPitches) noexcept;
    void stop() noexcept;

    // Adds the voice into frames [startFrame, startFrame + numFrames) of the
    // block. Silence (and an underrun counted) while the frames it needs are
    // not loaded yet; it then asks the reader thread for them.
    void render (juce::AudioBuffer<float>& block, int startFrame, int numFrames) noexcept;
    int framesUntilEnd() noexcept;
    // False (and the note stopped) when the note has no pitch to play.
    bool updatePitchRatio (bool stretcherPitches) noexcept;

    void setPitchOffsets (int newKeyDistance, double newSemitones, double newFraction) noexcept;
    int getKeyDistance() const noexcept { return keyDistance; }
    double getSemitones() const noexcept { return semitones; }
    double getFraction() const noexcept { return fraction; }

    void setPosition (double newPosition) noexcept;
    double getPosition() const noexcept { return position; }
    void setOutputRate (double rate) noexcept { outputRate = rate; }
    void setTuning (const TuningTable& table) noexcept { tuning = table; }
    void setRatio (double newRatio) noexcept { ratio = newRatio; }
    double getRatio() const noexcept { return ratio; }

    // Written by the message thread.
    std::atomic<double> playStart { 0.0 }, loopStart { 0.0 }, end { 1.0 };
    std::atomic<double> fadeIn { 0.0 }, fadeOut { 0.0 };
    std::atomic<int> mode { forward };
    std::atomic<bool> loopPreview { false };

    // A MIDI note playing stops at once when the mode changes.
    void setMidiPlaybackMode (int newMode) noexcept;
    int getMidiPlaybackMode() const noexcept { return midiPlaybackMode; }

    bool isPlaying() const noexcept { return note >= 0 && playing; }
    bool isPreviewNote() const noexcept { return channel == previewChannel; }
    bool hasReader() const noexcept { return reader != nullptr; }
    int getNote() const noexcept { return note; }
    int getChannel() const noexcept { return channel; }
    juce::int64 getLength() const noexcept { return length; }
    double getPlayPosition() const noexcept;
    bool isMovingForward() const noexcept { return movingForward; }
    int getUnderruns() const noexcept { return underruns; }

private:
    bool loops() const noexcept;
    bool stepsForward (int currentMode) const noexcept;
    void stepForward (int currentMode, double e, double s) noexcept;
    void stepBackward (int currentMode, double e, double s) noexcept;
    bool framesReady (int numFrames, int currentMode, double e, double s) noexcept;

    BufferedSampleReader* reader = nullptr;
    TuningTable tuning;
    juce::int64 length = 0;
    double sourceRate = 0.0;
    double outputRate = 44100.0;
    double ratio = 1.0;
    double position = 0.0;
    double fraction = 0.0, semitones = 0.0;
    int keyDistance = 0;
    int note = -1;
    int channel = 0;
    int midiPlaybackMode = 0;
    bool playing = false;
    bool movingForward = true;
    int underruns = 0;
};

} // namespace vexa
