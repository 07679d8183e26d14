#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

// The download-folder dialogs the store actions show: the first-time
// question and the missing-download-folder dialog. The open editor lends
// them through EditorServices. Message thread.
class DownloadFolderDialogs
{
public:
    virtual ~DownloadFolderDialogs() = default;

    // "Please choose your download location." with OK and Cancel, showing the
    // current folder; its "Choose..." runs choose, which answers true when the
    // folder chosen was refused. onClose runs once, true for OK.
    virtual void askForDownloadLocation (std::function<bool()> choose, std::function<void (bool ok)> onClose) = 0;

    // "Missing Download Folder": Ignore closes it; Locate closes it when
    // onLocate answers true and otherwise keeps it open.
    virtual void showMissingDownloadFolder (const juce::String& message, std::function<bool()> onLocate) = 0;
    // A new message for the missing-folder dialog while it is open.
    virtual void setMissingDownloadFolderMessage (const juce::String& message) = 0;
};

} // namespace vexa
