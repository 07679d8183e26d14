#pragma once

#include "state/FolderState.h"
#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vexa
{

class AppActions;
class LocationFilterState;

// One folder of a library's tree: its line (arrow, first-level folder icon,
// name, selection dot) and, while it is open, one child view per sub-folder
// under it. A root view has no line and only holds the first level. Children
// are made only while open and deleted on close. Message thread.
class FolderView : public juce::Component,
                   public juce::ChangeListener,
                   public juce::SettableTooltipClient
{
public:
    FolderView (AppActions* actions, const FolderState& folder, bool hasLine);
    ~FolderView() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void layoutChildren();

    // The name a line shows: the last component of the path.
    static juce::String displayName (const juce::String& path);

    static constexpr int lineHeight = 22, minimumWidth = 300;
    static constexpr juce::uint32 blue = Palette::accent, grey = Palette::grey99, darkGrey = Palette::dimGrey, red = Palette::error;

    // Read by tests and the screenshots.
    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    int getIndent() const noexcept { return indent; }
    bool isSelected() const noexcept { return selected; }
    bool isInsideSelection() const noexcept { return insideSelection; }
    const std::vector<std::unique_ptr<FolderView>>& getChildViews() const noexcept { return children; }
    FolderState& getFolder() noexcept { return folder; }

private:
    void setup();
    void buildLine();
    void addChildViews();
    void updateSelection();
    void recolourIcon();
    bool hasSubFolders() const;
    int fileCount() const;
    void writeHelp (const juce::String& title, const juce::String& sentence);

    AppActions* actions = nullptr;
    FolderState folder;
    juce::Path arrowPath;
    juce::Label nameLabel;
    std::unique_ptr<juce::Drawable> folderIcon;
    std::vector<std::unique_ptr<FolderView>> children;
    LocationFilterState* locationFilter = nullptr;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    int indent = 0;
    bool hasLine = false;
    bool insideSelection = false;
    bool selected = false;
    juce::Colour iconColour { juce::Colours::black };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderView)
};

} // namespace vexa
