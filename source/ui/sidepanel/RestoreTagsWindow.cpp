/*
 * Creates new dialog content for each call, shows it in the modal box by raw pointer and keeps
 * ownership here.
 */
#include "ui/sidepanel/RestoreTagsWindow.h"

#include "ui/shell/Modals.h"

namespace vexa
{

void RestoreTagsWindow::show (Modals& modals, const juce::String& title, int width, int height,
                              std::function<void (const TagManagementChoice&)> onConfirm)
{
    // The cancel handler is stored in the content, which can outlive the box, so it checks the box
    // first.
    juce::Component::SafePointer<Modals> box (&modals);
    auto fresh = std::make_unique<RestoreTagsContent> (std::move (onConfirm), [box]
                                                       {
                                                           if (box != nullptr)
                                                               box->hide(); });
    // The box lets go of the old content before it is deleted.
    modals.showComponent (title, fresh.get(), 0, width, height);
    content = std::move (fresh);
}

} // namespace vexa
