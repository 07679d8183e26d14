#include "state/PreviewsFolder.h"

namespace vexa
{

namespace
{
    constexpr const char* previewsFolderName = "previews";
}

juce::File getPreviewsFolderLocation()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (previewsFolderName);
}

juce::File getPreviewsFolder()
{
    const auto folder = getPreviewsFolderLocation();

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

} // namespace vexa
