#pragma once

#include "state/FileSource.h"
#include "state/FolderState.h"
#include "state/LibraryState.h"
#include "ui/kit/Palette.h"
#include "ui/kit/XButton.h"
#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/FolderView.h"

#include <memory>

namespace vexa
{

class AppActions;
class LibraryInclusion;
class LocationFilterState;

// One library of the libraries page: the "Show" eye, the editable name, the
// arrow that opens the folder tree under the row, a spinner while the
// library is analysed, "Info" and the remove cross. Holds its source weakly;
// every use checks it is still there. Message thread.
class LocationItemView : public juce::Component,
                         public juce::SettableTooltipClient,
                         public juce::ChangeListener,
                         private juce::Timer
{
public:
    // inclusion, when given, answers the location filter's questions for
    // every row of a page at once; it must outlive the row.
    LocationItemView (const std::shared_ptr<FileSource>& source, AppActions* actions, const FolderState& rootFolder,
                      LibraryInclusion* inclusion = nullptr);
    ~LocationItemView() override;

    void updateFromSource();
    void selectLibrary (bool exclusive);
    void updateFolderView();
    void setInfoColours (juce::Colour normal, juce::Colour over);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Stores a rename typed into the name; blanks around it are dropped.
    void commitRename();

    std::shared_ptr<FileSource> getSource() const { return source.lock(); }
    juce::Colour getInfoNormalColour() const noexcept { return infoNormalColour; }
    juce::Colour getNameColour() const { return nameLabel.findColour (juce::Label::textColourId); }
    FolderView* getFolderView() const noexcept { return folderView.get(); }
    bool isSpinning() const { return isTimerRunning(); }

    juce::Label nameLabel;
    IconButton showButton;
    LeftClickOnly<juce::DrawableButton> infoButton;
    XButton removeButton;

    static constexpr int rowHeight = 30, rowWidth = 280, arrowZone = 33;
    static constexpr juce::uint32 blue = Palette::accent, red = Palette::error, orange = Palette::warning, grey = Palette::grey99,
                                  darkGrey = Palette::dimGrey;
    static constexpr int editNameId = 1008, locateId = 1014, showInFolderId = 1001;

private:
    void timerCallback() override;
    void buttonHelp (juce::Button& button, const juce::String& title, const juce::String& sentence, bool helpWhenDown);
    void writeHelp (const juce::String& title, const juce::String& sentence);
    int countListed() const;
    bool isIncluded (int sourceId);
    bool isPackSelected();
    size_t countIncluded();

    std::weak_ptr<FileSource> source;
    AppActions* actions = nullptr;
    LocationFilterState* locationFilter = nullptr;
    LibraryInclusion* inclusion = nullptr;
    FolderState folder;
    juce::SharedResourcePointer<LibraryState> libraryState;
    std::unique_ptr<FolderView> folderView;
    int nameWidth = 0;
    std::unique_ptr<juce::Drawable> infoNormalImage, infoOverImage;
    juce::Colour infoNormalColour { juce::Colours::black }, infoOverColour { juce::Colours::black };
    juce::Path arrowPath;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LocationItemView)
};

} // namespace vexa
