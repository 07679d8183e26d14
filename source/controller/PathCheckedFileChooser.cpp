/*
 * Asks the user for files through the platform's dialog or, where there is none, through a dialog
 * box around a browser built here. Both entry points branch the same way; in the second case
 * makeDialogBox creates filter, browser and box, and chosenInBrowser reads the selection while the
 * browser still exists. An asynchronous launch leaves its objects in the members after returning,
 * and a launch counter tells a late callback whether its dialog is still the current one.
 */
#include "controller/PathCheckedFileChooser.h"

namespace vexa
{

PathCheckedFileChooser::PathCheckedFileChooser (const juce::String& chooserTitle, const juce::File& startFile,
                                                const juce::String& filePatterns, int browserFlags)
    : title (chooserTitle),
      start (startFile),
      patterns (filePatterns.containsNonWhitespaceChars() ? filePatterns : juce::String ("*")),
      flags (browserFlags)
{
}

PathCheckedFileChooser::~PathCheckedFileChooser()
{
    // Ends a dialog that is still showing. Its callback then finds the weak reference null and
    // drops the answer, so onFinished isn't called once the chooser is gone.
    if (box != nullptr)
        box->exitModalState (0);
}

juce::Array<juce::File> PathCheckedFileChooser::runModally()
{
    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        platformChooser = std::make_unique<juce::FileChooser> (title, start, patterns, true);
        return platformChooser->showDialog (flags, nullptr) ? platformChooser->getResults() : juce::Array<juce::File>();
    }

    makeDialogBox();
    // The selection is read before the resets below, since chosenInBrowser goes through browser.
    // The box goes first because it refers to the browser.
    const auto chosen = box->show() ? chosenInBrowser() : juce::Array<juce::File>();
    box.reset();
    browser.reset();
    return chosen;
}

void PathCheckedFileChooser::launchAsync (std::function<void (const juce::Array<juce::File>&)> onFinished)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        // Held in a member because the dialog outlives this call.
        platformChooser = std::make_unique<juce::FileChooser> (title, start, patterns, true);
        platformChooser->launchAsync (flags, [finished = std::move (onFinished)] (const juce::FileChooser& chooser)
                                      {
                                          if (finished != nullptr)
                                              finished (chooser.getResults());
                                      });
        return;
    }

    makeDialogBox();
    box->centreWithDefaultSize (nullptr);
    // The launch number is captured after makeDialogBox has raised it: when dialog 2 replaces
    // dialog 1, the first callback holds 1, finds 2 and returns. The final false leaves deleting
    // the box to its unique_ptr.
    box->enterModalState (true, juce::ModalCallbackFunction::create (
                                    [self = juce::WeakReference<PathCheckedFileChooser> (this), launch = launches,
                                     finished = std::move (onFinished)] (int result)
                                    {
                                        // A dialog this chooser replaced answers no one, as the framework's.
                                        if (self == nullptr || self->launches != launch)
                                            return;

                                        const auto chosen = result != 0 ? self->chosenInBrowser() : juce::Array<juce::File>();

                                        if (finished != nullptr)
                                            finished (chosen);
                                    }),
                          false);
}

void PathCheckedFileChooser::makeDialogBox()
{
    if (box != nullptr)
        box->exitModalState (0);

    ++launches;
    // Taken down in order of use: the box refers to the browser and the browser to the filter,
    // which is replaced only after both are gone.
    box.reset();
    browser.reset();

    // As the framework's own chooser filters: files by the patterns, folders all.
    const auto selectsFiles = (flags & juce::FileBrowserComponent::canSelectFiles) != 0;
    const auto selectsFolders = (flags & juce::FileBrowserComponent::canSelectDirectories) != 0;
    filter = std::make_unique<juce::WildcardFileFilter> (selectsFiles ? patterns : juce::String(),
                                                         selectsFolders ? "*" : juce::String(), juce::String());
    browser = std::make_unique<PathCheckedFileBrowser> (flags, start, filter.get(), nullptr);
    box = std::make_unique<juce::FileChooserDialogBox> (
        title, juce::String(), *browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
        browser->findColour (juce::AlertWindow::backgroundColourId), nullptr);
    // The keys go to the browser's file box, not to the dialog's own window.
    box->setWantsKeyboardFocus (false);
}

juce::Array<juce::File> PathCheckedFileChooser::chosenInBrowser() const
{
    juce::Array<juce::File> chosen;

    if (browser != nullptr)
        for (int i = 0; i < browser->getNumSelectedFiles(); ++i)
            chosen.add (browser->getSelectedFile (i));

    return chosen;
}

} // namespace vexa
