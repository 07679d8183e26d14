#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "controller/UpdateOffer.h"

#include <memory>

namespace vexa
{

class ProductActions;

// What the window and help commands need of the open editor, lent through
// EditorServices: its modal box for a component of the controller's, and
// the editor's own pages for the About box and the help window.
// Message thread.
class EditorWindows
{
public:
    virtual ~EditorWindows() = default;

    // Shows content in the modal box; it stays the caller's.
    virtual void showComponent (const juce::String& title, juce::Component& content, int flags, int width,
                                int height) = 0;
    virtual std::unique_ptr<juce::Component> createAboutContent (int wrapperType) = 0;
    // The help page, already given its controller and initialised.
    virtual std::unique_ptr<juce::Component> createHelpPage() = 0;
    // The update dialog's content for this offer; null when the editor has none.
    virtual std::unique_ptr<juce::Component> createUpdateContent (UpdateOffer offer)
    {
        juce::ignoreUnused (offer);
        return {};
    }
    // The downloads window's view of these store actions, given the
    // instance's controller and initialised; it lives with them, after the
    // editor. Null when the editor has none.
    virtual std::unique_ptr<juce::Component> createDownloadsView (ProductActions& owner)
    {
        juce::ignoreUnused (owner);
        return {};
    }
    // The key-mapping editor over these mappings, with its reset button; it
    // listens to them, so it must go before they do.
    virtual std::unique_ptr<juce::KeyMappingEditorComponent> createKeyMappingEditor (juce::KeyPressMappingSet& mappings) = 0;
};

} // namespace vexa
