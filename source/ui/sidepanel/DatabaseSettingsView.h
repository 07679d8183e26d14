#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/LeftClickOnly.h"

#include <functional>

namespace vexa
{

class LibraryState;
class SettingsState;

// The "DATABASE" settings page: the store download folder, where rendered
// drag copies go, the export of the database and settings, the tag
// management dialog and the rescan of every sample's key. Shows the settings
// from their change message. Message thread.
class DatabaseSettingsView : public ActionComponent,
                             public juce::ChangeListener
{
public:
    DatabaseSettingsView();
    ~DatabaseSettingsView() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    using Button = LeftClickOnly<juce::TextButton>;

    Button downloadFolderButton { "Choose Folder" };
    juce::Label renderLocationChoice;
    juce::Label renderPathLabel;
    Button renderFolderButton { "Choose Folder" }, exportButton { "Export Database" },
        restoreTagsButton { "Restore Tags" }, rescanKeysButton { "Rescan Keys" };

    // Shows the rendered-files menu and acts on its answer; a test may answer
    // in place of the menu (0: dismissed).
    std::function<int (juce::PopupMenu&, juce::Rectangle<int> screenArea)> runMenu;
    void showRenderLocationMenu();

    bool isRenderChoiceHovered() const noexcept { return renderChoiceHovered; }

    static constexpr int withOriginalsItem = 1000;
    static constexpr int customLocationItem = 1001;
    static constexpr const char* withOriginalsText = "With Originals";
    static constexpr const char* customLocationText = "Custom Location";
    static constexpr const char* renderHelpTitle = "Rendered File Location";
    static constexpr const char* renderHelpText =
        "Dragging trimmed files into your DAW automatically renders a copy of the original file. This setting "
        "chooses where those rendered files are saved.";

private:
    void readSettings();
    void setHovered (bool hovered);
    void exportDatabase();

    bool renderChoiceHovered = false;
    juce::SharedResourcePointer<SettingsState> settings;
    juce::SharedResourcePointer<LibraryState> library;
    bool listening = false;
    const int margin = 20, buttonWidth = 160, buttonHeight = 25;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DatabaseSettingsView)
};

} // namespace vexa
