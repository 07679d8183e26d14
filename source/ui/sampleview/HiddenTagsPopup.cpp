/*
 * Puts one tag list on the floating overlay and takes it off again. Calling show adds the list and
 * sets the overlay's click handler; hide makes the list invisible but leaves it attached, while
 * close also detaches it and clears the handler. A call to place has an effect only after show,
 * since it needs the open flag and a parent.
 */
#include "ui/sampleview/HiddenTagsPopup.h"

#include "ui/kit/FloatingWindowOverlay.h"

namespace vexa
{

void HiddenTagsPopup::show (FloatingWindowOverlay& overlay, const std::vector<TagNode::Ptr>& hidden,
                            const juce::String& samplePath, std::function<void()> onClickOutside)
{
    list.setSampleTags (hidden);
    list.setVisible (true);
    overlay.addAndMakeVisible (list);
    overlay.setOnClick ([onClickOutside = std::move (onClickOutside)] (const juce::MouseEvent&)
                        { onClickOutside(); });
    open = true;
    sample = samplePath;
}

void HiddenTagsPopup::hide()
{
    open = false;
    list.setVisible (false);
}

void HiddenTagsPopup::close()
{
    hide();
    if (auto* parent = list.getParentComponent())
    {
        parent->removeChildComponent (&list);
        if (auto* overlay = dynamic_cast<FloatingWindowOverlay*> (parent))
            overlay->clearOnClick();
    }
}

void HiddenTagsPopup::place (juce::Component& reference, juce::Rectangle<int> button)
{
    auto* parent = list.getParentComponent();
    if (! open || parent == nullptr)
        return;
    const auto w = list.width;
    // One row per tag, so more tags make the list reach further up from the button.
    const auto h = RemoveTagSelector::rowHeight * (int) list.getTags().size();
    list.setBounds (parent->getLocalArea (&reference, juce::Rectangle<int> (button.getRight() - w, button.getY() - h, w, h)));
}

} // namespace vexa
