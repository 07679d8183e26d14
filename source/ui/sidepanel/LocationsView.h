#pragma once

#include "platform/Subject.h"
#include "state/LibraryState.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"
#include "ui/sidepanel/AddLibraryButton.h"
#include "ui/kit/LeftPanelContentHeader.h"
#include "ui/sidepanel/LibraryOrderChoice.h"
#include "ui/sidepanel/LocationsListContainer.h"
#include "ui/sidepanel/NoLocalLibsMessage.h"
#include "ui/kit/RefreshButton.h"

#include <memory>

namespace vexa
{

// The LIBRARIES page: the heading with the analysis progress and the missing
// notice, "ADD LIBRARY", "Refresh", the sort chooser and the list of library
// rows. It changes nothing itself: every action goes through the
// controller. Message thread.
class LocationsView : public ActionComponent,
                      public juce::ChangeListener
{
public:
    LocationsView();
    ~LocationsView() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateStatus();

    void resized() override;
    void paint (juce::Graphics&) override;

    // The percentage text of the heading, empty when everything is analysed
    // or there is nothing to analyse.
    static juce::String analysisText (juce::int64 analysed, juce::int64 files);

    AddLibraryButton addLibraryButton;
    RefreshButton refreshButton;
    LibraryOrderChoice orderChoice;
    juce::Viewport viewport;
    LeftPanelContentHeader header;
    juce::Label missingLabel, allLibrariesLabel, statusLabel;
    NoLocalLibsMessage noLocalLibsMessage;
    std::unique_ptr<juce::Drawable> warningIcon;

    LocationsListContainer* getList() const noexcept { return list.get(); }

    static constexpr juce::uint32 red = Palette::error, background = Palette::dark;
    // The warning icon's place beside the title, moved right when the title's
    // font draws it wider than the room left for it.
    static constexpr int warningIconX = 95, warningIconGap = 5;

private:
    int headerHeight() const;
    void postRebuild();

    juce::SharedResourcePointer<LibraryState> libraryState;
    std::unique_ptr<LocationsListContainer> list;
    VexaLookAndFeel scrollLookAndFeel;
    Subscription subscription;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LocationsView)
};

} // namespace vexa
