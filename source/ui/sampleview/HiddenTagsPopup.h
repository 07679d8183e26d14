#pragma once

#include "state/TagNode.h"
#include "ui/kit/RemoveTagSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vexa
{

class FloatingWindowOverlay;

// The list of a sample's tags that did not fit its chip row, opened over the
// floating overlay from the row's overflow button. It remembers which sample
// it was opened for. The sample view owns it. Message thread.
class HiddenTagsPopup
{
public:
    RemoveTagSelector& getList() noexcept { return list; }
    const RemoveTagSelector& getList() const noexcept { return list; }
    bool isOpen() const noexcept { return open; }
    // The sample whose hidden tags the open list shows.
    const juce::String& getSample() const noexcept { return sample; }

    // Shows the tags over the overlay; a click on the overlay elsewhere calls
    // onClickOutside.
    void show (FloatingWindowOverlay& overlay, const std::vector<TagNode::Ptr>& hidden, const juce::String& samplePath,
               std::function<void()> onClickOutside);
    // Hides the list where it is (a tag of it chosen for removal).
    void hide();
    // Hides the list and takes it off the overlay.
    void close();
    // Right edge on the button's right edge, bottom on its top; the button's
    // area is in `reference`'s coordinates.
    void place (juce::Component& reference, juce::Rectangle<int> button);

private:
    RemoveTagSelector list;
    bool open = false;
    juce::String sample;
};

} // namespace vexa
