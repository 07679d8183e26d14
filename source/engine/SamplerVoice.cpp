/*
 * Plays a sample at a pitch-dependent speed, mixing interpolated frames into the output while a
 * fractional position moves through a region forwards, backwards or both ways in turn. start()
 * captures the reader's length and rate, derives the speed and places the position; render()
 * checks through framesReady() that the block's frames are loaded, mixes them, and lets
 * stepForward() and stepBackward() decide what happens at the region's edges. Region and fade
 * settings are fractions of the sample length, read again for each block.
 */
#include "engine/SamplerVoice.h"

#include "engine/BufferedSampleReader.h"
#include "engine/NotePitch.h"

#include <cmath>
#include <limits>
#include <utility>

namespace vexa
{

// Pitch offsets are taken as they stand, so setPitchOffsets() must come first for the note to
// include them. A null reader gives length 0, which render() treats as silence.
void SamplerVoice::start (int noteNumber, int midiChannel, BufferedSampleReader* readerToUse,
                          bool stretcherPitches) noexcept
{
    note = noteNumber;
    channel = midiChannel;
    reader = readerToUse;
    length = reader != nullptr ? reader->getLength() : 0;
    sourceRate = reader != nullptr ? reader->getSampleRate() : 0.0;

    // A note without a pitch to play stays silent.
    if (! updatePitchRatio (stretcherPitches))
        return;

    const auto currentMode = mode.load();
    const auto len = (double) length;

    // The first pass may begin somewhere other than where repeats do: with length 1000, playStart
    // 0.5 and loopStart 0.2, forward playback starts at 500 and wraps to 200.
    switch (currentMode)
    {
        case reverse: position = len * end.load(); break;
        case pingPongForward:
            position = len * playStart.load();
            movingForward = true;
            break;
        case pingPongReverse:
            position = len * end.load();
            movingForward = false;
            break;
        default: position = len * playStart.load(); break;
    }

    playing = true;
}

void SamplerVoice::stop() noexcept
{
    note = -1;
    reader = nullptr;
    channel = 0;
    playing = false;
}

void SamplerVoice::setPosition (double newPosition) noexcept
{
    position = juce::jlimit (0.0, (double) length, newPosition);
}

// Only stores the values; they are heard after the next updatePitchRatio().
void SamplerVoice::setPitchOffsets (int newKeyDistance, double newSemitones, double newFraction) noexcept
{
    keyDistance = newKeyDistance;
    semitones = newSemitones;
    fraction = newFraction;
}

// Returns false only for an unusable ratio. Without a reader or an output rate the previous ratio
// stays and the result is true.
bool SamplerVoice::updatePitchRatio (bool stretcherPitches) noexcept
{
    if (reader == nullptr || outputRate <= 0.0)
        return true;

    // The note's pitch comes from the tuning (equal temperament unless a scale
    // is loaded); key, transposition and cents shift it further.
    const auto pitch = stretcherPitches ? 1.0
                                        : NotePitch::of (tuning, juce::jlimit (0, 127, note),
                                                         keyDistance + semitones + fraction);
    // Source frames per output frame: a 44100 Hz sample at 48000 Hz output steps 0.91875 at pitch
    // 1 and 1.8375 an octave up.
    const auto newRatio = pitch * sourceRate / outputRate;

    // A zero ratio would never reach the region's end, and a non-finite one would spoil the
    // position.
    if (! std::isfinite (newRatio) || newRatio <= 0.0)
    {
        playing = false;
        return false;
    }

    ratio = newRatio;
    return true;
}

// A mode change ends a sounding MIDI note, while the preview note carries on because loops() gives
// it a flag of its own.
void SamplerVoice::setMidiPlaybackMode (int newMode) noexcept
{
    if (newMode != midiPlaybackMode && isPlaying() && ! isPreviewNote())
        stop();

    midiPlaybackMode = newMode;
}

bool SamplerVoice::loops() const noexcept
{
    return isPreviewNote() ? loopPreview.load() : midiPlaybackMode == 0;
}

bool SamplerVoice::stepsForward (int currentMode) const noexcept
{
    return currentMode == forward || (currentMode != reverse && movingForward);
}

double SamplerVoice::getPlayPosition() const noexcept
{
    return playing && reader != nullptr && length > 0 ? position / (double) length : 0.0;
}

// Overshoot is dropped at the edge: at position 99 with ratio 1.5 and e at 100, a looping forward
// voice lands exactly on s, not s + 0.5.
void SamplerVoice::stepForward (int currentMode, double e, double s) noexcept
{
    position += ratio;

    if (position < e)
        return;

    // Unlooped ping-pong plays two legs. The one that began forwards turns here and ends in
    // stepBackward(); the one that began in reverse has already turned at s and ends here.
    if (! loops())
    {
        if (currentMode == pingPongForward)
        {
            position = e;
            movingForward = false;
        }
        else
        {
            playing = false;
        }
        return;
    }

    if (currentMode == forward)
    {
        position = s;
    }
    else
    {
        position = e;
        movingForward = false;
    }
}

void SamplerVoice::stepBackward (int currentMode, double e, double s) noexcept
{
    position -= ratio;

    if (position > s)
        return;

    if (! loops())
    {
        if (currentMode == pingPongReverse)
        {
            position = s;
            movingForward = true;
        }
        else
        {
            playing = false;
        }
        return;
    }

    if (currentMode == reverse)
    {
        position = e;
    }
    else
    {
        position = s;
        movingForward = true;
    }
}

// Requests reach further than the block so that later blocks find their frames loaded, but the
// result depends only on what this block can touch.
bool SamplerVoice::framesReady (int numFrames, int currentMode, double e, double s) noexcept
{
    // The extra 2 covers the fractional start and the interpolation neighbour: 512 frames at ratio
    // 2 need 1026.
    const auto span = (juce::int64) std::ceil ((double) numFrames * ratio) + 2;
    const auto lookahead = std::max (BufferedSampleReader::minimumReadFrames, 2 * span);
    const auto here = (juce::int64) position;
    const auto regionStart = (juce::int64) s;
    const auto regionEnd = std::min (length, (juce::int64) std::ceil (e) + 1);
    auto loaded = [this] (juce::int64 first, juce::int64 last) {
        return reader->isLoaded (std::max ((juce::int64) 0, first), std::min (length, last));
    };

    if (stepsForward (currentMode))
    {
        reader->request (BufferedSampleReader::playSlot, here, span + lookahead, true);
        const auto wraps = currentMode == forward && loops();

        // The loop start is requested before the wrap comes within reach, since the jump leaves
        // the range that playSlot is reading.
        if (wraps && here + span + lookahead >= regionEnd)
            reader->request (BufferedSampleReader::jumpSlot, regionStart, lookahead, true);

        // Turning round reads frames just played; wrapping needs the loop start.
        return loaded (here, here + span) && (! wraps || here + span < regionEnd || loaded (regionStart, regionStart + span));
    }

    // Reading backwards still interpolates with the frame above the position, hence the start at
    // here + 2.
    reader->request (BufferedSampleReader::playSlot, here + 2, span + lookahead, false);
    const auto wraps = currentMode == reverse && loops();

    if (wraps && here - span - lookahead <= regionStart)
        reader->request (BufferedSampleReader::jumpSlot, regionEnd, lookahead, false);

    return loaded (here - span, here + 2) && (! wraps || here - span > regionStart || loaded (regionEnd - span, regionEnd));
}

void SamplerVoice::render (juce::AudioBuffer<float>& block, int startFrame, int numFrames) noexcept
{
    if (numFrames <= 0 || block.getNumChannels() == 0)
        return;

    auto* out0 = block.getWritePointer (0, startFrame);
    auto* out1 = block.getNumChannels() > 1 ? block.getWritePointer (1, startFrame) : nullptr;

    if (reader == nullptr || length <= 0 || ! playing || note < 0)
        return;

    const auto currentMode = mode.load();
    const auto len = (double) length;
    const auto e = len * end.load();
    const auto s = len * loopStart.load();

    // A block with missing frames adds nothing and leaves the position alone, so playback resumes
    // from the same place, later.
    if (! framesReady (numFrames, currentMode, e, s))
    {
        ++underruns;
        return;
    }

    const auto& audio = reader->getAudio();
    const auto* left = audio.getReadPointer (0);
    const auto* right = audio.getNumChannels() > 1 ? audio.getReadPointer (1) : left;
    const auto fi = len * fadeIn.load();
    const auto fo = len * fadeOut.load();
    // Both channels at a fractional position, linearly interpolated.
    const auto frameAt = [&] (double at) noexcept
    {
        // Position 10.25 gives 0.75 of frame 10 plus 0.25 of frame 11.
        const auto i = juce::jlimit ((juce::int64) 0, length, (juce::int64) at);
        const auto t = (float) (at - (double) i);
        return std::pair { (1.0f - t) * left[i] + t * left[i + 1], (1.0f - t) * right[i] + t * right[i + 1] };
    };
    // Between these, outside both fades, the gain is 1.
    const auto fadeInEnd = fi > 0.0 ? fi + s : -std::numeric_limits<double>::infinity();
    // The infinities make a disabled fade pass the range test at every position.
    const auto fadeOutStart = fo > 0.0 ? e - fo : std::numeric_limits<double>::infinity();

    for (int frame = 0; frame < numFrames && playing; ++frame)
    {
        // Forward at unity gain, short of the region's end: the same frames
        // as below without their per-frame gain and turning checks.
        if (stepsForward (currentMode))
        {
            // Shares the frame counter with the outer loop. It breaks before writing the frame
            // whose step would reach e, leaving that frame and its turn to the code below.
            for (; frame < numFrames && position >= fadeInEnd && position <= fadeOutStart; ++frame)
            {
                const auto next = position + ratio;

                if (next >= e)
                    break;

                const auto [l, r] = frameAt (position);

                if (out1 != nullptr)
                {
                    out0[frame] += l;
                    out1[frame] += r;
                }
                else
                {
                    out0[frame] += (l + r) * 0.5f;
                }

                position = next;
            }

            // The inner loop may have filled the block; going on would write one frame past it.
            if (frame >= numFrames)
                break;
        }

        const auto [l, r] = frameAt (position);

        auto g = 1.0;

        // Fades belong to places in the sample, not to elapsed time, so reverse playback meets the
        // fade-out region first. With s at 200 and fi of 100, position 250 gives 0.5.
        if (fi > 0.0 && position < fi + s)
            g = (position - s) / fi;
        else if (fo > 0.0 && position > e - fo)
            g = (e - position) / fo;

        // Starting before the loop start (or past the end) would give a gain
        // outside 0..1.
        const auto gain = (float) juce::jlimit (0.0, 1.0, g);

        if (out1 != nullptr)
        {
            out0[frame] += gain * l;
            out1[frame] += gain * r;
        }
        else
        {
            out0[frame] += gain * (l + r) * 0.5f;
        }

        if (stepsForward (currentMode))
            stepForward (currentMode, e, s);
        else
            stepBackward (currentMode, e, s);
    }
}

// Also ends the voice when less than one output frame remains, so it is more than a query.
int SamplerVoice::framesUntilEnd() noexcept
{
    if (reader == nullptr)
        return 0;

    if (loops())
        return loopsForever;

    if (! playing)
        return 0;

    const auto len = (double) length;
    const auto e = len * end.load();
    const auto s = len * loopStart.load();
    double frames;

    // Ping-pong counts the leg still to come: from 400 moving forwards between 0 and 1000, 600 +
    // 1000 source frames remain, or 800 output frames at ratio 2.
    switch (mode.load())
    {
        case forward: frames = e - position; break;
        case reverse: frames = position - s; break;
        case pingPongForward: frames = movingForward ? (e - position) + (e - s) : position - s; break;
        case pingPongReverse: frames = movingForward ? e - position : (position - s) + (e - s); break;
        default:
            playing = false;
            return 0;
    }

    // Frames of output, at the voice's speed.
    frames /= std::max (ratio, 1e-9);

    if (frames < 1.0)
    {
        playing = false;
        return 0;
    }

    // Capping while still a double keeps a very long remainder from overflowing the int.
    return (int) std::min ((double) loopsForever, std::floor (frames));
}

} // namespace vexa
