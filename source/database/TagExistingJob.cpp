/*
 * Matches a new tag's name against the names and folders of candidate files. applyTag stores the
 * candidates and the lower-cased name in members and starts the thread, where run walks the
 * candidates and fills the list that applyTag hands back. The two share those members without a
 * lock, so nothing may change them while the thread works.
 */
#include "database/TagExistingJob.h"

#include "state/TagKeywords.h"

namespace vexa
{

namespace
{
    bool isWordCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c);
    }

    // The whole name, case-insensitively, not inside a longer word.
    bool containsAsWholeName (const juce::String& lowerText, const juce::String& lowerName)
    {
        // The search resumes one character further on, so a hit inside a longer word doesn't hide
        // a later whole one: for "bass" in "bassline bass" the hit at 0 fails at its end and the
        // one at 9 counts.
        for (auto index = lowerText.indexOf (lowerName); index >= 0; index = lowerText.indexOf (index + 1, lowerName))
        {
            const auto end = index + lowerName.length();
            // An edge needs a boundary only where the name itself has a letter or digit there:
            // "#1" is found in "a#1" but not in "a#12".
            const auto startsWord = index == 0 || ! isWordCharacter (lowerText[index - 1])
                                    || ! isWordCharacter (lowerName[0]);
            const auto endsWord = end >= lowerText.length() || ! isWordCharacter (lowerText[end])
                                  || ! isWordCharacter (lowerName.getLastCharacter());

            if (startsWord && endsWord)
                return true;
        }

        return false;
    }
}

TagExistingJob::TagExistingJob (Overlay* modals)
    : ThreadWithModal (TRANS (title), true, true, modals, stopTimeoutMs)
{
}

TagExistingJob::~TagExistingJob()
{
    // The thread uses members of this class, so it has to end before they are destroyed.
    stopThread (stopTimeoutMs);
}

std::vector<int> TagExistingJob::applyTag (const TagNode& tag, const CandidateFiles& files, const Runner& runner)
{
    log->log ("TagExistingJob:: add \"" + tag.getName() + "\" tag to existing sounds.");

    candidates = files;
    numCandidates = (juce::uint64) candidates.size();
    tagName = tag.getName().toLowerCase();
    tagId = tag.getId();
    matches.clear();

    // A name the word splitter would not give back as one word (blanks, digits,
    // punctuation, emoji) could never equal a word; such names match as a whole.
    const auto words = TagKeywords::splitWords (tag.getName());
    tagNameIsOneWord = words.size() == 1 && words[0].toLowerCase() == tagName;

    // Matches found before a cancel are dropped in favour of the one marker value.
    if (! (runner != nullptr ? runner (*this) : runThread()))
        return { cancelledResult };

    return matches;
}

int TagExistingJob::matchName (const juce::String& text, int fileId) const
{
    if (tagName.isEmpty())
        return noMatch;

    if (! tagNameIsOneWord)
        return containsAsWholeName (text.toLowerCase(), tagName) ? fileId : noMatch;

    for (auto& word : TagKeywords::splitWords (text))
        if (word.toLowerCase() == tagName)
            return fileId;

    return noMatch;
}

void TagExistingJob::run()
{
    juce::uint64 done = 0;

    for (auto& [fileId, nameAndFolder] : candidates)
    {
        if (threadShouldExit())
            return;

        auto id = matchName (nameAndFolder.first, fileId);

        if (id == noMatch)
            id = matchName (nameAndFolder.second, fileId);

        if (id != noMatch)
            matches.push_back (id);

        ++done;
        // No zero count can reach this division, as an empty candidate map never enters the loop.
        setProgress ((double) done / (double) numCandidates);
    }
}

} // namespace vexa
