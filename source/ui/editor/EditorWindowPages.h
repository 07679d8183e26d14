#pragma once

#include "controller/EditorWindows.h"
#include "ui/kit/ActionComponent.h"

namespace vexa
{

class Modals;

// The editor's side of the window commands: a controller's component shown
// in the modal box, and the pages of the About box and the help window. The
// views that own those pages plug their makers in; until then the About box
// shows nothing and the help window shows the context help. Message thread.
class EditorWindowPages : public EditorWindows
{
public:
    EditorWindowPages (Modals& modals, AppActions* actions);

    void showComponent (const juce::String& title, juce::Component& content, int flags, int width,
                        int height) override;
    std::unique_ptr<juce::Component> createAboutContent (int wrapperType) override;
    std::unique_ptr<juce::Component> createHelpPage() override;
    std::unique_ptr<juce::Component> createUpdateContent (UpdateOffer offer) override;
    std::unique_ptr<juce::Component> createDownloadsView (ProductActions& owner) override;
    std::unique_ptr<juce::KeyMappingEditorComponent> createKeyMappingEditor (juce::KeyPressMappingSet& mappings) override;

    // Makers of the pages (the About content by plug-in format; the help page).
    std::function<std::unique_ptr<juce::Component> (int wrapperType)> makeAboutContent;
    std::function<std::unique_ptr<ActionComponent>()> makeHelpPage;

private:
    Modals& modals;
    AppActions* const actions;
};

} // namespace vexa
