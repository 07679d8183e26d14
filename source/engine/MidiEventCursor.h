#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{

// Walks one block's MIDI in order without copying an event, with an extra
// event (the preview trigger) after the host's events at frame 0. Rendering
// thread; lives for one block.
class MidiEventCursor
{
public:
    // One MIDI event as raw bytes.
    struct Event
    {
        const juce::uint8* data = nullptr;
        int size = 0;
        int position = 0;
    };

    // extra: an event to add at frame 0, or null.
    MidiEventCursor (const juce::MidiBuffer& buffer, const Event* extra) noexcept;

    bool peek (Event& event) const noexcept;
    // An event before frame `limit`.
    bool peekBefore (int limit, Event& event) const noexcept { return peek (event) && event.position < limit; }
    void next() noexcept;

private:
    juce::MidiBufferIterator it, end;
    const Event* extraPending;
};

} // namespace vexa
