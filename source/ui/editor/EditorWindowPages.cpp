/*
 * Supplies the window commands with their pages and shows components in the modal box. Each page
 * is returned as a unique_ptr, so the caller owns it, whereas showComponent only lends the box a
 * component that stays the caller's. Help and downloads pages are connected to the controller
 * before they are handed out.
 */
#include "ui/editor/EditorWindowPages.h"

#include "controller/ProductActions.h"
#include "ui/online/CurrentDownloadsView.h"
#include "ui/online/UpdateContent.h"
#include "ui/editor/ContextHelpPage.h"
#include "ui/editor/KeyMappingEditor.h"
#include "ui/kit/Modals.h"

namespace vexa
{

EditorWindowPages::EditorWindowPages (Modals& m, AppActions* a)
    : modals (m),
      actions (a)
{
}

void EditorWindowPages::showComponent (const juce::String& title, juce::Component& content, int flags, int width,
                                       int height)
{
    modals.showComponent (title, &content, flags, width, height);
}

std::unique_ptr<juce::Component> EditorWindowPages::createAboutContent (int wrapperType)
{
    // Callers must expect null here, as no maker may be plugged in.
    return makeAboutContent != nullptr ? makeAboutContent (wrapperType) : nullptr;
}

std::unique_ptr<juce::Component> EditorWindowPages::createHelpPage()
{
    std::unique_ptr<ActionComponent> page;
    if (makeHelpPage != nullptr)
        page = makeHelpPage();
    // Covers both a missing maker and one that returned null, so the result is never null.
    if (page == nullptr)
        page = std::make_unique<ContextHelpPage>();
    ActionComponent::setActionsAndInit (*page, actions);
    return page;
}

std::unique_ptr<juce::KeyMappingEditorComponent> EditorWindowPages::createKeyMappingEditor (juce::KeyPressMappingSet& mappings)
{
    return std::make_unique<KeyMappingEditor> (mappings, true);
}

std::unique_ptr<juce::Component> EditorWindowPages::createUpdateContent (UpdateOffer offer)
{
    return std::make_unique<UpdateContent> (std::move (offer));
}

std::unique_ptr<juce::Component> EditorWindowPages::createDownloadsView (ProductActions& owner)
{
    // The view receives the owner's address, not a share in its lifetime.
    auto view = std::make_unique<CurrentDownloadsView> (owner.getDownloads(), &owner);
    ActionComponent::setActionsAndInit (*view, actions);
    return view;
}

} // namespace vexa
