#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

// What the update dialog shows and does, handed by the update check to the
// editor that builds the dialog. Message thread.
struct UpdateOffer
{
    juce::String versionText;
    // As read from the site; empty when it could not be read.
    juce::String releaseNotes;
    juce::String allReleaseNotesAddress;
    juce::String downloadAddress;

    std::function<bool()> isAutoCheckOn;
    std::function<void()> toggleAutoCheck;
    // After the download page was opened: the offer is taken.
    std::function<void()> downloadOpened;
    std::function<void()> cancel;
};

} // namespace vexa
