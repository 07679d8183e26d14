/*
 * Merges an extra event into a block's MIDI without building a new buffer. peek chooses an event
 * and next steps past that same choice, so their tests must agree. Negative positions count as 0:
 * events at -3, 0 and 5 give 0, 0, extra, 5.
 */
#include "engine/MidiEventCursor.h"

namespace vexa
{

MidiEventCursor::MidiEventCursor (const juce::MidiBuffer& buffer, const Event* extra) noexcept
    : it (buffer.cbegin()),
      end (buffer.cend()),
      extraPending (extra)
{
}

bool MidiEventCursor::peek (Event& event) const noexcept
{
    if (it != end)
    {
        const auto meta = *it;
        const auto position = std::max (0, meta.samplePosition);

        if (extraPending == nullptr || position == 0)
        {
            event = { meta.data, meta.numBytes, position };
            return true;
        }
    }

    if (extraPending != nullptr)
    {
        event = *extraPending;
        return true;
    }

    return false;
}

void MidiEventCursor::next() noexcept
{
    if (it != end && (extraPending == nullptr || std::max (0, (*it).samplePosition) == 0))
        ++it;
    else
        extraPending = nullptr;
}

} // namespace vexa
