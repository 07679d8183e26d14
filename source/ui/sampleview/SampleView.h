#pragma once

#include "state/LayoutState.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TagButtonCollection.h"
#include "ui/sampleview/FavouriteButton.h"
#include "ui/sampleview/HiddenTagsPopup.h"
#include "ui/sampleview/PreviewControls.h"
#include "ui/sampleview/RenderProgress.h"
#include "ui/sampleview/SamplePropertiesOverlay.h"
#include "ui/sampleview/WaveformView.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/BubblePopover.h"
#include "ui/kit/DraggingProgress.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/ThreeDots.h"

#include <array>
#include <memory>

namespace vexa
{

class AudioLibraryItem;
class LibraryState;
class SelectedSampleState;

// The panel of the one selected sample in the browser: name, favourite,
// drag-out handle, tags, the waveform with its marker overlay, the preview
// transport and, by size class, the edit row, dropdowns, meters, ruler and
// knobs. The four size classes follow its height. It owns no data: it shows
// the SELECTED_SAMPLE and LAYOUT state and acts through the controller.
// Message thread.
//
// The parts other views provide (edit row, dropdowns, meters, ruler, knobs,
// add-tag button, download progress) are set into their
// slots by the owner before init(); an empty slot is left out of the layout.
class SampleView : public ActionComponent,
                   public juce::ChangeListener,
                   public juce::ApplicationCommandTarget,
                   private juce::Timer
{
public:
    enum class Slot
    {
        editButtons,
        tagsDropdown,
        controlsDropdown,
        levelMeters,
        ruler,
        parameterControls,
        addTagButton,
        downloadProgress
    };

    SampleView();
    ~SampleView() override;

    // Before init(): a part another view provides; the panel adds it as its child.
    void setSlot (Slot slot, juce::Component* component);
    // The same for a part the panel keeps: a view among them gets the
    // panel's controller and its init() with the panel's.
    void setSlot (Slot slot, std::unique_ptr<juce::Component> component);
    juce::Component* getSlot (Slot slot) const;

    void init() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nextCommandTarget; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    // The size class of a panel this high.
    static LayoutState::ViewSize sizeClassFor (int height);

    // The timer's work, also for tests and benchmarks.
    void timerCallback() override;
    void refresh();

    WaveformView& getWaveform() noexcept { return waveform; }
    SamplePropertiesOverlay* getMarkerOverlay() noexcept { return markerOverlay.get(); }
    PreviewControls& getPreviewControls() noexcept { return previewControls; }
    FavouriteButton& getFavouriteButton() noexcept { return favouriteButton; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    TagButtonCollection& getTagChips() noexcept { return tagChips; }
    RemoveTagSelector& getHiddenTagsList() noexcept { return hiddenTags.getList(); }
    bool isHiddenTagsListOpen() const noexcept { return hiddenTags.isOpen(); }
    IconButton& getDragButton() noexcept { return dragButton; }
    IconButton& getDownloadButton() noexcept { return downloadButton; }
    ThreeDots& getDragOptionsDots() noexcept { return dragOptionsDots; }
    DraggingProgress& getDraggingProgress() noexcept { return draggingProgress; }
    RenderProgress& getRenderProgress() noexcept { return renderProgress; }
    juce::Component* getNameBubble() const noexcept { return nameBubble.get(); }
    bool isSampleShown() const noexcept { return sampleShown; }
    juce::Rectangle<int> getWaveformArea() const noexcept { return waveformArea; }

    // A tag chosen for removal: asks, beside the anchor, before removing it.
    void removeTag (const TagNode::Ptr& tag, juce::Component* anchor);

    // Menus shown synchronously; tests replace them. The drag-options menu
    // gets the area to show below (empty: at the mouse).
    std::function<int (juce::PopupMenu&, juce::Rectangle<int> target)> showMenu;
    // The store's download of the selected item (set by the online views).
    std::function<void (std::shared_ptr<AudioLibraryItem>)> onDownloadClicked;

    static constexpr int timerMs = 40;
    static constexpr int bubbleDelayTicks = 20;
    static constexpr int menuCooldownTicks = 5;
    static constexpr int addTagCommand = 15;
    static constexpr juce::uint32 accentColour = Palette::accent, tagsLabelColour = Palette::dimGrey, messageColour = Palette::grey99,
                                  bottomLineColour = Palette::darkest;

private:
    void applyLayout (LayoutState::ViewSize size);
    void applyVisibility();
    void placeOverlays();
    void updatePlayHead();
    void updateRenderProgress();
    void showDragOptionsMenu (juce::Rectangle<int> target);
    void hideDraggingProgress();
    void closeHiddenTags();
    void showHiddenTags (std::vector<TagNode::Ptr> hidden);
    void placeHiddenTags();
    void hideAll();
    juce::Component* slot (Slot s) const { return slots[(size_t) s]; }
    bool hasLibrarySources() const;

    LayoutState* layout = nullptr;
    SelectedSampleState* selected = nullptr;
    juce::SharedResourcePointer<LibraryState> libraryState;
    bool menuJustClosed = false;
    int menuCooldown = 0;
    bool sampleShown = false;
    IconButton downloadButton;
    IconButton dragButton;
    ThreeDots dragOptionsDots;
    RenderProgress renderProgress;
    DraggingProgress draggingProgress;
    bool dragArmed = false;
    std::shared_ptr<AudioLibraryItem> listenedItem;
    FavouriteButton favouriteButton;
    juce::Label nameLabel;
    int nameBubbleCountdown = 0;
    std::unique_ptr<BubblePopover> nameBubble;
    TagButtonCollection tagChips;
    HiddenTagsPopup hiddenTags;
    juce::Rectangle<int> waveformArea;
    WaveformView waveform;
    std::unique_ptr<SamplePropertiesOverlay> markerOverlay;
    PreviewControls previewControls;
    std::array<juce::Component*, 8> slots {};
    std::array<std::unique_ptr<juce::Component>, 8> ownedSlots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleView)
};

} // namespace vexa
