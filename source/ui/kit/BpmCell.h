#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{

class AppActions;
class AudioLibraryItem;
class HostState;
class TimestretcherState;

// The BPM column of the sample table (and the sample panel's tempo editor):
// a loop's tempo, or a one-shot's playback speed while stretching to the
// host, and an in-place editor for typing a new one. Message thread.
class BpmCell : public juce::Component,
                public juce::ChangeListener,
                public juce::SettableTooltipClient,
                private juce::Timer
{
public:
    using ItemPtr = std::shared_ptr<AudioLibraryItem>;

    BpmCell();
    ~BpmCell() override;

    std::function<void (const juce::MouseEvent&)> onClick;
    std::function<void (double)> onValue;
    std::function<void()> onCancel;
    // The right-click menu; tests replace it. Returns the chosen id, 0 for none.
    std::function<int (juce::PopupMenu&)> showMenu;

    void attachToActions (AppActions* actions);
    void setItem (ItemPtr item);
    void setSelected (bool selected);
    void setEditorOnly (bool on) noexcept { editorOnly = on; }
    void setEditorTextWhite();
    void setBpm (double value, bool isLoop);
    void showEditor();
    void commitEdit();
    void cancelEdit();
    bool isEditing() const noexcept { return editing; }
    juce::TextEditor& getEditor() noexcept { return editor; }

    // What the cell shows for the item.
    juce::String getDisplayText() const;
    void updateTooltip();

    void resized() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void mouseUp (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // 120 as "120", 98.5 as "98.5", 98.125 as "98.125".
    static juce::String formatBpm (double value);

    static constexpr int editItemId = 1004;
    static constexpr int halveItemId = 1005;
    static constexpr int doubleItemId = 1006;
    static constexpr int resetItemId = 1007;
    static constexpr int editorReach = 60;
    static constexpr int repaintMs = 100;
    static constexpr juce::uint32 textColour = Palette::grey99;
    static constexpr juce::uint32 selectedColour = Palette::accent;

private:
    void timerCallback() override { repaint(); }
    void updateEditorText();
    double hostTempo() const;
    bool isStretching() const;

    ItemPtr item;
    // What paint draws, and what it last drew: a cell given another sample
    // that looks the same draws nothing again.
    juce::String look() const;
    juce::String paintedLook;
    AppActions* actions = nullptr;
    TimestretcherState* stretchState = nullptr;
    HostState* hostState = nullptr;
    juce::TextEditor editor;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    bool editorOnly = false;
    bool selected = false;
    bool editing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BpmCell)
};

} // namespace vexa
