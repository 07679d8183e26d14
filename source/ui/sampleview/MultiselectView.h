#pragma once

#include "state/TagNode.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TagButtonCollection.h"
#include "ui/kit/XButton.h"
#include "ui/sampleview/EditButtons.h"
#include "ui/sampleview/MultiselectFavouriteButton.h"
#include "ui/sampleview/PreviewControls.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/BubblePopover.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/AddTagButton.h"

#include <memory>

namespace vexa
{

class FavouritesModel;
class MultipleSelectionModel;
class SelectedSampleState;

// Takes the selected sample's place while several samples are selected:
// their number, a handle that drags all their files, a heart for all of
// them, the edit row, the tags they carry (removable from all of them), the
// last clicked sample with its preview, and a cross that clears the
// selection. Magenta marks what acts on the whole selection. It owns no data
// and acts through the controller. Message thread.
class MultiselectView : public ActionComponent,
                        public juce::ChangeListener,
                        public juce::ApplicationCommandTarget,
                        private juce::Timer
{
public:
    MultiselectView();
    ~MultiselectView() override;

    void init() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nextCommandTarget; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    void updateCount();
    void updateTags();
    void updateFavourite();
    void selectedSampleChanged();
    // Asks beside the chip whether the tag is to go from every selected sample.
    void confirmTagRemoval (const TagNode::Ptr& tag);
    // What the heart's click does for its state (Ctrl held: favourite all).
    void favouriteClicked (bool ctrlHeld);

    // "1,234 Files".
    static juce::String countText (int numSelected);

    // The hover countdown's tick, also for tests.
    void timerCallback() override;

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getPathLabel() noexcept { return pathLabel; }
    IconButton& getDragIcon() noexcept { return dragIcon; }
    MultiselectFavouriteButton& getFavouriteToggle() noexcept { return favouriteToggle; }
    TagButtonCollection& getTagRow() noexcept { return tagRow; }
    EditButtons& getEditRow() noexcept { return editRow; }
    AddTagButton& getAddTagButton() noexcept { return addTagButton; }
    PreviewControls& getPreviewControls() noexcept { return previewControls; }
    XButton& getClearButton() noexcept { return clearButton; }
    BubblePopover* getPathBubble() const noexcept { return pathBubble.get(); }

    static constexpr int addTagToSelectionCommand = 45;
    static constexpr int hoverTimerMs = 83, bubbleDelayTicks = 9, bubbleDistance = 5, bubbleArrow = 5;
    static constexpr juce::uint32 accentColour = Palette::magenta, bottomLineColour = Palette::darkest, captionColour = Palette::dimGrey;

private:
    juce::SharedResourcePointer<FavouritesModel> favourites;
    SelectedSampleState* selected = nullptr;
    MultipleSelectionModel* selection = nullptr;
    IconButton dragIcon;
    MultiselectFavouriteButton favouriteToggle;
    juce::Label titleLabel;
    juce::Label pathLabel;
    int hoverCountdown = 0;
    std::unique_ptr<BubblePopover> pathBubble;
    AddTagButton addTagButton;
    TagButtonCollection tagRow;
    int editRowX = 0;
    EditButtons editRow;
    PreviewControls previewControls;
    XButton clearButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MultiselectView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiselectView)
};

} // namespace vexa
