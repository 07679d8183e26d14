/*
 * Works out the path afresh on each call, so a folder deleted while the program runs is made
 * again.
 */
#include "online/PreviewsFolder.h"

namespace vexa
{

namespace
{
    constexpr const char* previewsFolderName = "previews";
}

juce::File getPreviewsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (previewsFolderName);

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

} // namespace vexa
