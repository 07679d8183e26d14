/*
 * Works out where cached previews live and keeps their size on disk within a budget. Trimming goes
 * by the path alone, so it does not create the folder, and it looks at .ogg files directly inside
 * it, not in subfolders.
 */
#include "state/PreviewsFolder.h"

#include "platform/PrivateTempFolder.h"

#include <algorithm>
#include <vector>

namespace vexa
{

namespace
{
    constexpr const char* previewsFolderName = "previews";
}

juce::File getPreviewsFolderLocation()
{
    return PrivateTempFolder::rootLocation().getChildFile (previewsFolderName);
}

juce::File getPreviewsFolder()
{
    // The user's own: a preview found there is played as it is.
    return PrivateTempFolder::folder (previewsFolderName);
}

void trimPreviewsFolder (juce::int64 budgetBytes)
{
    const auto folder = getPreviewsFolderLocation();

    if (! folder.isDirectory())
        return;

    struct Preview { juce::File file; juce::int64 accessed; juce::int64 size; };
    std::vector<Preview> previews;
    juce::int64 total = 0;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.ogg"))
    {
        // Access time and size are read once, so the sort compares fixed values.
        previews.push_back ({ file, file.getLastAccessTime().toMilliseconds(), file.getSize() });
        total += previews.back().size;
    }

    // Most recent first; the least recently used go from the back.
    std::sort (previews.begin(), previews.end(), [] (const Preview& a, const Preview& b) { return a.accessed > b.accessed; });

    // With a budget of 50 and sizes 30, 20, 10, newest first, the 10 goes and the loop stops at
    // 50.
    while (total > budgetBytes && ! previews.empty())
    {
        previews.back().file.deleteFile();
        total -= previews.back().size;
        previews.pop_back();
    }
}

} // namespace vexa
