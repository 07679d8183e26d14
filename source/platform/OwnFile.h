#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Reading one of the product's own small files (settings, tag dictionary, key
// map, caches, markers) without trusting what lies at its path: only a regular
// file of at most maxBytes is read, it is opened without blocking (a named
// pipe or a device never holds the caller up), and a text meant for the
// framework's XML or JSON reader, which recurse, is read only when its nesting
// stays within maxNesting. The limits live here and nowhere else. Any thread.
class OwnFile
{
public:
    // Far above any file the product writes (settings, key map: a few KB; the
    // tag dictionary: under 100 KB), far below what would strain memory.
    static constexpr juce::int64 maxBytes = 4 * 1024 * 1024;
    // Elements or brackets inside one another; real files nest under ten deep.
    static constexpr int maxNesting = 64;

    enum class Format
    {
        text,
        xml,
        json
    };

    enum class Result
    {
        ok,
        missing,  // nothing there, or a folder: no file of ours
        notAFile, // a pipe, a device or a socket
        tooLarge,
        unreadable,
        tooDeep
    };

    // The whole file as UTF-8 text when it is ok; text is left empty otherwise.
    static Result readText (const juce::File& file, juce::String& text, Format format = Format::text);

    // True when nothing is at the path or a regular file is (symbolic links
    // followed): the only things a file of ours may be.
    static bool isAbsentOrRegular (const juce::File& file);

    // Deepest nesting of elements (xml) or of arrays and objects (json),
    // counted without recursion; stops counting once it is beyond maxNesting.
    static int nestingDepth (const juce::String& text, Format format);

    // A few words for a log line: "is not a regular file", ...
    static juce::String describe (Result result);

    // Moves a file that can't be used out of the way, next to where it was, under
    // a name that says so ("settings unreadable.xml", "settings unreadable 2.xml").
    // The nonexistent sibling, or an empty path when it could not be moved.
    static juce::File setAside (const juce::File& file, const juce::String& nameRoot);
};

} // namespace vexa
