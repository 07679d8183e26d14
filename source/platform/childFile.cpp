/*
 * Joins folder and name as text when the name is one plain component and leaves the rest to
 * getChildFile.
 */
#include "platform/childFile.h"

namespace vexa
{

juce::File childFile (const juce::File& folder, const juce::String& name)
{
    const auto& folderPath = folder.getFullPathName();
    const auto first = name[0];

    if (folderPath.isEmpty() || name.isEmpty() || first == '.' || first == '~' || name.containsChar ('/')
        || name.containsChar ('\\') || name.containsChar (':'))
        return folder.getChildFile (name);

    const auto separator = juce::File::getSeparatorChar();
    auto path = folderPath;

    // A root folder already ends in the separator, and the unchecked path would keep a doubled
    // one.
    if (! path.endsWithChar (separator))
        path += separator;

    return juce::File::createFileWithoutCheckingPath (path + name);
}

} // namespace vexa
