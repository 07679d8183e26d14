#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vexa
{

class AudioLibraryItem;

// The key column of the sample table: the key's name or a dash. Clicks go
// through to the row. Message thread.
class KeyCell : public juce::Component,
                public juce::ChangeListener
{
public:
    KeyCell();
    ~KeyCell() override;

    void setItem (std::shared_ptr<AudioLibraryItem> item);
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // The name of a key number 1 to 36; a dash for any other.
    static juce::String textFor (int key);

    static constexpr juce::uint32 textColour = Palette::grey99;

private:
    std::shared_ptr<AudioLibraryItem> item;
    // What paint draws, and what it last drew: a cell given another sample
    // that looks the same draws nothing again.
    juce::String look() const;
    juce::String paintedLook;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyCell)
};

} // namespace vexa
