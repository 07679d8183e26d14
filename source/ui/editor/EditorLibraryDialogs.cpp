/*
 * Shows library and download-folder questions in the editor's modal box and passes the answers to
 * callbacks given by the caller. Plain questions answer through the box's close callback, while
 * the two "missing" dialogs answer through handlers on their own content, so they clear the close
 * callback. Folder choice bypasses the box and returns its result directly through a replaceable
 * chooser function.
 */
#include "ui/editor/EditorLibraryDialogs.h"

#include "controller/PathCheckedFileChooser.h"
#include "ui/kit/Modals.h"

namespace vexa
{

EditorLibraryDialogs::EditorLibraryDialogs (Modals& box, AppActions* controller)
    : modals (box),
      actions (controller)
{
}

void EditorLibraryDialogs::show (const juce::String& title, const juce::String& body, int flags, const juce::String& okText,
                                 std::function<void (bool)> onClose)
{
    // Other bits are dropped. The rest reach the box untranslated, so these flag values must stay
    // equal to the box's own.
    constexpr auto known = okFlag | cancelFlag | warningFlag;
    modals.show (title, body, flags & known, true, okText, {}, boxWidth,
                 boxHeight);

    // Always set: a callback left by the box's previous use must not answer this one.
    if (onClose)
        modals.setOnClose ([answer = std::move (onClose)] (bool ok, bool)
                           { answer (ok); });
    else
        modals.setOnClose (nullptr);
}

void EditorLibraryDialogs::showMissingLibraries (const juce::String& title, const juce::String& message,
                                                 std::function<void (bool)> keepOrRemove, std::function<void()> locate)
{
    // The window object owns the content and the box only gets its address.
    auto& content = locateLibraryWindow.makeContent (actions);
    content.setMessage (message);
    modals.showComponent (title, &content, Modals::warningIconFlag, boxWidth, boxHeight);
    // Keep, remove and locate are reported by the content, so an earlier question's callback must
    // not run when this box closes.
    modals.setOnClose (nullptr);
    content.onDecision = std::move (keepOrRemove);
    content.onLocate = std::move (locate);
}

void EditorLibraryDialogs::askForDownloadLocation (std::function<bool()> choose, std::function<void (bool)> onClose)
{
    // This component is a member reused for each showing, so its handler is replaced every time.
    downloadLocationQuestion.onChoose = std::move (choose);
    modals.showActionComponent (TRANS ("Please choose your download location."), &downloadLocationQuestion);
    modals.setOnClose ([answer = std::move (onClose)] (bool ok, bool)
                       {
                           // An empty std::function throws when called, and onClose may be empty.
                           if (answer)
                               answer (ok); });
}

void EditorLibraryDialogs::showMissingDownloadFolder (const juce::String& message, std::function<bool()> onLocate)
{
    auto& content = locateDownloadFolderWindow.makeContent (actions);
    content.setMessage (message);
    content.onLocate = std::move (onLocate);
    modals.showComponent (TRANS ("Missing Download Folder"), &content, Modals::warningIconFlag, boxWidth, boxHeight);
    modals.setOnClose (nullptr);
}

void EditorLibraryDialogs::setMissingDownloadFolderMessage (const juce::String& message)
{
    // Without content there is nothing to update, and the call does nothing.
    if (auto* content = locateDownloadFolderWindow.getContent())
        content->setMessage (message);
}

juce::Array<juce::File> EditorLibraryDialogs::chooseFolders (const juce::String& title, const juce::File& startFolder, bool several)
{
    return chooser (title, startFolder, several);
}

juce::Array<juce::File> EditorLibraryDialogs::chooseWithFramework (const juce::String& title, const juce::File& start, bool several)
{
    // Files are not selectable because canSelectFiles is left out.
    auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    if (several)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;

    // Blocks until the user has answered, since the folders are the return value.
    return PathCheckedFileChooser (title, start, {}, flags).runModally();
}

} // namespace vexa
