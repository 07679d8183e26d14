/*
 * Turns scan counts into plain text: both overloads begin with the same block of tag histogram and
 * duplicates, then append their own file totals.
 */
#include "controller/ScanReport.h"

namespace vexa
{

namespace
{
    juce::String histogramText (const std::map<int, int>& histogram, int duplicates)
    {
        // The map runs in ascending key order, so the zero entry would come before the tagged
        // lines; it is held in untagged and printed after them. With {0: 3, 1: 1} and 2 duplicates
        // the text gives 1 file, then 3 untagged files, then 2 duplicates.
        juce::String text, untagged;

        for (const auto& [tags, files] : histogram)
        {
            const auto count = juce::String (files);

            if (tags == 1)
                text << "1 Tag:     " << count << (files == 1 ? " file\n" : " files\n");
            else if (tags > 1)
                text << juce::String (tags) << " Tags:   " << count << (files == 1 ? " file\n" : " files\n");
            else if (tags == 0)
                untagged = count + " untagged " + (files == 1 ? "file\n" : "files\n\n");
        }

        text << "\n" << untagged;
        text << juce::String (duplicates) << " duplicates" << "\n\n";
        return text;
    }
}

juce::String ScanReport::textFor (const TaggingResult& result)
{
    auto text = histogramText (result.tagsPerFileHistogram, result.notAddedFiles.size());
    // Without a source the count is 0 and the totals are still printed.
    const auto files = result.source != nullptr ? result.source->getFileCount() : 0;

    if (result.replaced)
    {
        text << juce::String (result.replacedTaggedCount) << " existing tagged files\n";
        // Files beyond those replaced count as new: 120 files with 100 replaced gives 20.
        text << juce::String (files - result.replacedFileCount) << " new files scanned" << "\n";
        text << juce::String (files) << " total files" << "\n\n";
    }
    else
    {
        text << juce::String (files) << " files scanned" << "\n\n";
    }

    return text;
}

juce::String ScanReport::textFor (const MultiAddReport& report)
{
    auto text = histogramText (report.tagsPerFileHistogram, report.duplicates);
    text << juce::String (report.filesScanned) << " files scanned" << " in " << juce::String (report.librariesAdded) << " libraries" << "\n\n";
    return text;
}

} // namespace vexa
