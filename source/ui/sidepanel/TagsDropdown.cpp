/*
 * Draws the small tag button and runs its popup: a click refreshes the tag list from the selected
 * sample, sizes the popup content and lends it to a menu shown asynchronously. Changes of the
 * selected sample feed the same list and layout. Picking a tag closes the menu and leads to a
 * confirmation, whose answer goes to the tag actions. The actions pointer has to be set before
 * init, which wires the callbacks and the sample listener.
 */
#include "ui/sidepanel/TagsDropdown.h"

#include "controller/AppActions.h"
#include "controller/SearchActions.h"
#include "controller/TagActions.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/kit/FloatingWindowOverlay.h"
#include "ui/kit/MiniConfirmation.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{
namespace
{
    // Holds the popup's content; a click inside does not close the menu.
    class DropdownCustomComponent : public juce::PopupMenu::CustomComponent
    {
    public:
        explicit DropdownCustomComponent (juce::Component& content)
            : juce::PopupMenu::CustomComponent (false)
        {
            addAndMakeVisible (content);
        }

        // The content belongs to the dropdown and is reused for the next menu, so it is detached
        // here, not deleted.
        ~DropdownCustomComponent() override { removeAllChildren(); }

        void getIdealSize (int& w, int& h) override
        {
            w = h = 0;
            // Content that has moved to another parent leaves no child here, and the item then
            // asks for no space.
            if (getNumChildComponents() == 1)
            {
                w = getChildComponent (0)->getWidth();
                h = getChildComponent (0)->getHeight();
            }
        }
    };

    // A price-tag outline with its hole, 32 units square.
    juce::Path tagIcon()
    {
        juce::Path path;
        path.startNewSubPath (2.0f, 2.0f);
        path.lineTo (16.0f, 2.0f);
        path.lineTo (30.0f, 16.0f);
        path.lineTo (16.0f, 30.0f);
        path.lineTo (2.0f, 16.0f);
        path.closeSubPath();
        path.addEllipse (7.0f, 7.0f, 5.0f, 5.0f);
        // Even-odd filling is what turns the ellipse inside the outline into a hole.
        path.setUsingNonZeroWinding (false);
        return path;
    }
} // namespace

TagsDropdown::TagsDropdown()
{
    setSize (44, 21);
    setTooltip (TRANS ("Show or add to this sample's tags"));
}

TagsDropdown::~TagsDropdown()
{
    // The pointer is set in init together with the registration, so the two calls pair up. The
    // sample state has to outlive this button.
    if (selectedSample != nullptr)
        selectedSample->removeChangeListener (this);
}

void TagsDropdown::init()
{
    popupContent.addAndMakeVisible (tagList);
    popupContent.addAndMakeVisible (addButton);
    addButton.onClick = [this]
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (actions != nullptr)
            actions->getTagActions().askForTagToAdd (false);
    };
    addButton.fillColour = juce::Colour (Palette::menuBlue);
    tagList.actions = actions;
    tagList.width = 130;
    tagList.onRemoveTag = [this] (const TagNode::Ptr& tag)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        askRemoveTag (tag);
    };
    if (actions != nullptr)
    {
        selectedSample = actions->getModel().getSelectedSampleState();
        selectedSample->addChangeListener (this);
        // The message is delivered later by the message loop and fills the list through
        // changeListenerCallback.
        selectedSample->sendChangeMessage();
    }
    layoutPopup();
}

void TagsDropdown::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != selectedSample || selectedSample == nullptr)
        return;
    tagList.setSampleTags (selectedSample->getTags());
    layoutPopup();
}

void TagsDropdown::layoutPopup()
{
    const auto n = tagList.getNumRows();
    auto onlyUntagged = false;
    if (selectedSample != nullptr)
    {
        const auto& ids = selectedSample->getTagIds();
        onlyUntagged = ids.size() == 1 && *ids.begin() == TagNode::untaggedId;
    }
    // The 54 covers 10 above the list, 10 between list and button, 24 for the button and 10 below.
    // For rows worth 60 pixels h is 114, rest 94, b 24 and d 70: the list gets 60 pixels from y 10
    // and the button starts at y 80. Beyond maxVisibleRows the popup stops growing.
    const auto h = juce::jmin (n, RemoveTagSelector::maxVisibleRows) * RemoveTagSelector::rowHeight
                   + (onlyUntagged ? 47 : 54);
    popupContent.setSize (tagList.width + 20, h);
    // The button takes up to 24 pixels first and the list gets what is left, with clamps against
    // negative sizes. With no rows and an extra height of 47, d is 3, so the list height is 0 and
    // the button sits at y 13.
    const auto rest = juce::jmax (h - 20, 0);
    const auto b = juce::jmin (rest, 24);
    const auto d = rest - b;
    addButton.setBounds (10, d + 10, 55, b);
    tagList.setBounds (10, 10, juce::jmax (popupContent.getWidth() - 20, 0), d - juce::jmin (d, 10));
    tagList.setVisible (true);
}

juce::String TagsDropdown::questionFor (int tagType)
{
    if (tagType == TagNode::standardTag)
        return TRANS ("Remove tag from sample?");
    if (tagType == TagNode::genreTag)
        return TRANS ("Remove genre from sample?");
    if (tagType == TagNode::labelTag)
        return TRANS ("Remove label from sample?");
    // Types other than these three have no question and give an empty string.
    return {};
}

void TagsDropdown::askRemoveTag (const TagNode::Ptr& tag)
{
    if (actions == nullptr || tag == nullptr)
        return;
    if (auto* confirmation = actions->getMiniConfirmation())
    {
        // The answer comes after this method has returned, when the actions or the popover may be
        // gone, hence the weak references. The tag is kept alive by its counted pointer. Either
        // answer hides the popover; yes also removes the tag.
        juce::WeakReference<TagActions> tagActions (&actions->getTagActions());
        juce::Component::SafePointer<MiniConfirmation> popover (confirmation);
        confirmation->setCallback ([tagActions, popover, tag] (bool yes, bool)
                                   {
            if (popover != nullptr)
                popover->hide();
            if (yes)
                if (auto* owner = tagActions.get())
                    owner->removeTagFromSelectedItem (tag); });
        confirmation->show (questionFor (tag->getType()), { 151, 51 }, this);
    }
    if (auto* overlay = actions->getFloatingWindowOverlay())
    {
        if (popupContent.getParentComponent() == overlay)
            overlay->removeChildComponent (&popupContent);
        overlay->clearOnClick();
    }
}

void TagsDropdown::mouseEnter (const juce::MouseEvent&)
{
    repaint();
    if (actions != nullptr)
        actions->getSearchActions().setQuickHelp (TRANS ("Tags Dropdown"),
                                                  TRANS ("Click to show this sample's tags or to add new tags."));
}

void TagsDropdown::mouseExit (const juce::MouseEvent&)
{
    repaint();
    // While the left button is held the help text stays.
    if (actions != nullptr && ! juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        actions->getSearchActions().setQuickHelp ({}, {});
}

void TagsDropdown::mouseUp (const juce::MouseEvent&)
{
    // The flag is false from the opening of a menu until shortly after it closes. A click in that
    // time dismisses the menu instead of opening another, and re-arms the button at once.
    if (! popupAllowed)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        popupAllowed = true;
        return;
    }
    // Change messages arrive asynchronously, so the tags are read afresh here. The layout has to
    // follow before the popup's size is used to place the menu.
    if (selectedSample != nullptr)
        tagList.setSampleTags (selectedSample->getTags());
    layoutPopup();

    juce::PopupMenu menu;
    popupContent.setVisible (true);
    menu.addCustomItem (menuItemId, std::make_unique<DropdownCustomComponent> (popupContent), nullptr);
    // Held in a member because the menu does not own its look and still uses it after this method
    // returns.
    menuLookAndFeel = std::make_unique<EditMenuLookAndFeel> (juce::Colour (Palette::menuBlue), false);
    menu.setLookAndFeel (menuLookAndFeel.get());
    popupAllowed = false;
    const auto at = getScreenPosition();
    juce::Rectangle<int> area { at.x - 50, at.y + popupContent.getHeight() + 27, 200, 500 };
    // The menu opens at the area's left edge: near the window's right edge
    // it is moved left so that the whole popup stays inside the window.
    if (auto* top = getTopLevelComponent())
    {
        const auto menuWidth = popupContent.getWidth() + 2 * menuLookAndFeel->getPopupMenuBorderSize() + popupEdgeRoom;
        // With a border of 2, menuWidth is 150 + 4 + 12 = 166, so in a window ending at x 1000 the
        // area starts at 834 at most. If the window is narrower than the menu, the window's left
        // edge wins.
        area.setX (juce::jmax (top->getScreenX(), juce::jmin (area.getX(), top->getScreenBounds().getRight() - menuWidth)));
    }
    juce::Component::SafePointer<TagsDropdown> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (area),
                        [safeThis] (int)
                        {
                            // Re-armed a moment later, so the click that closed the
                            // menu on this button does not open it again; the button
                            // may be gone by then.
                            juce::Timer::callAfterDelay (rearmMs, [safeThis]
                                                         {
                                if (safeThis != nullptr)
                                    safeThis->popupAllowed = true; });
                        });
}

void TagsDropdown::paint (juce::Graphics& g)
{
    // The colours depend on the hover state, which is why mouseEnter and mouseExit both repaint.
    const auto over = isMouseOver();
    g.setColour (juce::Colour (Palette::lighter));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
    auto icon = tagIcon();
    icon.applyTransform (icon.getTransformToScaleToFit ({ 5.0f, 4.0f, 13.0f, 13.0f }, true));
    g.setColour (over ? juce::Colour (Palette::hover) : juce::Colours::white);
    g.fillPath (icon);
    const auto chevron = over ? juce::Colours::white : juce::Colour (Palette::grey99);
    VexaLookAndFeel::drawDropdownChevron (g, false, 25.0f, 8.0f, 10.0f, 5.0f, true, chevron, chevron);
}

} // namespace vexa
