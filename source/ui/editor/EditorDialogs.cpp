/*
 * Puts the tag prompts, the tag management dialog and toggle questions into one shared modal box.
 * For the tag dialogs, a fresh content component is built, handed to the box as a plain pointer
 * and kept in a member here, so the close callback can still read the user's answer from it. The
 * callbacks act on the answer first and touch members afterwards only if the box still exists,
 * because acting can close the editor and destroy this object. About content is different: it goes
 * to the caller, who owns it.
 */
#include "ui/editor/EditorDialogs.h"

#include "ui/editor/AboutContent.h"
#include "ui/editor/AskForNewTagComponent.h"
#include "ui/editor/AskForTagComponent.h"
#include "ui/sidepanel/AddTagSelector.h"
#include "ui/kit/FloatingWindowOverlay.h"
#include "ui/kit/Modals.h"
#include "ui/editor/RestoreTagsContent.h"

namespace vexa
{

EditorDialogs::EditorDialogs (AppActions& a, Modals& m, FloatingWindowOverlay* floating)
    : actions (a),
      modals (m),
      floatingOverlay (floating)
{
}

EditorDialogs::~EditorDialogs()
{
    // The box is a key listener on the name editor, so it is unhooked before the members go.
    // Removing a listener that the close callback already took off does nothing.
    if (newTag != nullptr)
        newTag->getNameEditor().removeKeyListener (&modals);
}

void EditorDialogs::ask (const ToggleQuestion& question)
{
    const auto flags = Modals::okButtonFlag | Modals::cancelButtonFlag | Modals::warningIconFlag
                       | (question.withToggle ? Modals::showEveryTimeToggle : 0);
    modals.show (question.title, question.body, flags, true, {}, {}, question.width, question.minHeight);
    // The label is replaced only when the question brings one; an empty text leaves the box's own
    // label.
    if (question.withToggle && question.toggleText.isNotEmpty())
        modals.setToggleText (question.toggleText);
    if (question.onClose != nullptr)
        modals.setOnClose (question.onClose);
}

void EditorDialogs::showAddTagPrompt (bool forSelection)
{
    // Frees the old prompt before the new one is built; assignment alone would keep both alive for
    // a moment.
    addTag.reset();
    addTag = std::make_unique<AskForTagComponent> (forSelection, std::make_unique<AddTagSelector>());
    ActionComponent::setActionsAndInit (*addTag, &actions);

    modals.showComponent (AskForTagComponent::titleFor (forSelection, false), addTag.get(), addTagFlags,
                          tagPromptWidth, tagPromptMinHeight);
    modals.setOnClose (
        [this, alive = juce::Component::SafePointer<Modals> (&modals)] (bool ok, bool)
        {
            if (addTag == nullptr)
                return;
            // Applied only on OK; cancelling goes straight on to closing the list.
            if (ok)
                addTag->applyChoice();
            // Tagging the selection runs a job, and the editor may close meanwhile.
            if (alive == nullptr)
                return;
            modals.toFront (false);
            addTag->closeList();
        });
    if (floatingOverlay != nullptr)
        floatingOverlay->toFront (false);
    // JUCE only lets a component that is on screen take the keyboard focus.
    if (modals.isShowing())
        modals.grabKeyboardFocus();
}

void EditorDialogs::showNewTagPrompt (std::function<void (const juce::String&, int, bool)> onOk)
{
    if (newTag != nullptr)
        newTag->getNameEditor().removeKeyListener (&modals);
    newTag.reset();
    newTag = std::make_unique<AskForNewTagComponent>();

    modals.showComponent (TRANS ("Add custom tag to database."), newTag.get(), newTagFlags, tagPromptWidth,
                          tagPromptMinHeight);
    modals.setOnClose (
        [this, onOk, alive = juce::Component::SafePointer<Modals> (&modals)] (bool ok, bool)
        {
            if (newTag == nullptr)
                return;
            if (ok && onOk != nullptr)
                onOk (newTag->getName(), newTag->getType(), newTag->isScanAndApply());
            // A new tag applied to the library runs a job, and the editor may close meanwhile.
            if (alive == nullptr)
                return;
            // Done for OK and cancel alike, as the content outlives the closing and would
            // otherwise keep the box as listener.
            newTag->getNameEditor().removeKeyListener (&modals);
        });
    if (newTag->isShowing())
        newTag->getNameEditor().grabKeyboardFocus();
    // JUCE offers a key to a component's listeners before the component itself, so the box sees
    // keys typed into the name field.
    newTag->getNameEditor().addKeyListener (&modals);
}

void EditorDialogs::showTagManagement (const juce::String& title, int width, int height,
                                       std::function<void (const TagManagementChoice&)> onConfirm)
{
    tagManagement.reset();
    // The content closes the box itself through the second callback; the confirmed choice goes
    // directly to onConfirm.
    tagManagement = std::make_unique<RestoreTagsContent> (onConfirm, [this]
                                                          { modals.hide(); });
    modals.showComponent (title, tagManagement.get(), 0, width, height);
}

std::unique_ptr<juce::Component> EditorDialogs::createAboutContent (int wrapperType)
{
    // The caller may keep this content longer than the box lives, so closing goes through a safe
    // pointer.
    return std::make_unique<AboutContent> (
        &modals, [safe = juce::Component::SafePointer<Modals> (&modals)]
        {
            if (safe != nullptr)
                safe->hide(); },
        wrapperType);
}

} // namespace vexa
