/*
 * Reads small files of the program's own with limits on kind, size and nesting, and checks each
 * limit from both sides. A read gives a result code and fills the text; on a refusal the text is
 * left empty.
 */
#include "platform/OwnFile.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vexa
{

TEST (OwnFile, ReadsOnlyARegularFileOfASaneSizeAndNeverWaitsOnAPipe)
{
    const test::TempFolder folder;
    // A plain open for reading waits on a pipe until someone writes, and nobody does here, so a
    // reader that did so would hang the test.
    const auto pipe = folder / "pipe.xml";
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE ((folder / "folder.xml").createDirectory());
    ASSERT_TRUE ((folder / "plain.xml").replaceWithText ("<SETTINGS a=\"1\"/>"));

    // One file of exactly maxBytes and one a single byte larger: the limit itself is still
    // allowed.
    juce::MemoryBlock largest ((size_t) OwnFile::maxBytes, true), tooLarge ((size_t) OwnFile::maxBytes + 1, true);
    ASSERT_TRUE ((folder / "largest.txt").replaceWithData (largest.getData(), largest.getSize()));
    ASSERT_TRUE ((folder / "tooLarge.txt").replaceWithData (tooLarge.getData(), tooLarge.getSize()));

    const std::pair<const char*, OwnFile::Result> cases[] = {
        { "missing.xml", OwnFile::Result::missing },
        { "folder.xml", OwnFile::Result::missing },
        { "pipe.xml", OwnFile::Result::notAFile },
        { "plain.xml", OwnFile::Result::ok },
        { "largest.txt", OwnFile::Result::ok },
        { "tooLarge.txt", OwnFile::Result::tooLarge },
    };

    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE (name);
        juce::String text = "left over";
        EXPECT_EQ (OwnFile::readText (folder / name, text), expected);
        // The text starts as "left over" to show that a refusal clears it. largest.txt is read,
        // but it is all zero bytes and a string ends at the first, so it is empty too.
        EXPECT_EQ (text.isEmpty(), expected != OwnFile::Result::ok || juce::String (name) == "largest.txt");
    }

    EXPECT_TRUE (OwnFile::isAbsentOrRegular (folder / "missing.xml"));
    EXPECT_TRUE (OwnFile::isAbsentOrRegular (folder / "plain.xml"));
    EXPECT_FALSE (OwnFile::isAbsentOrRegular (pipe));
    EXPECT_FALSE (OwnFile::isAbsentOrRegular (folder / "folder.xml"));

    // Set aside by a rename: a pipe moves without being read.
    const auto aside = OwnFile::setAside (pipe, "pipe.unreadable");
    EXPECT_EQ (aside, folder / "pipe.unreadable.xml");
    EXPECT_FALSE (pipe.exists());
    EXPECT_FALSE (OwnFile::isAbsentOrRegular (aside));
}

TEST (OwnFile, NestingIsCountedWithoutRecursionPastQuotesCommentsAndDeclarations)
{
    using F = OwnFile::Format;
    // Depth is the deepest point, not the number of brackets: two B side by side in A give 2. In
    // the long XML case, A is 1, C is 2 and D is 3, because the "/>" and "<D>" inside quotes do
    // not count.
    const std::tuple<const char*, F, int> cases[] = {
        { "{}", F::json, 1 },
        { "{\"a\": [1, {\"b\": [[]]}]}", F::json, 5 },
        { "[\"[[[{{{\", \"\\\"[[[\"]", F::json, 1 },
        { "{\"a\": \"\\\\\"} [", F::json, 1 },
        { "<?xml version=\"1.0\"?><!-- <a><b><c> --><A><B/><C x=\"/>\" y='<D>'><D></D></C></A>", F::xml, 3 },
        { "<!DOCTYPE A [<!ENTITY e \"<x>\">]><A><![CDATA[<b><c><d>]]></A>", F::xml, 1 },
        { "<A><B></B><B></B></A>", F::xml, 2 },
        { "plain text [{<", F::text, 0 },
    };

    for (const auto& [text, format, depth] : cases)
        EXPECT_EQ (OwnFile::nestingDepth (text, format), depth) << text;

    // The count stops just beyond the limit, however deep the text goes.
    const auto deepJson = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    const auto deepXml = juce::String::repeatedString ("<a>", 100000);
    EXPECT_EQ (OwnFile::nestingDepth (deepJson, F::json), OwnFile::maxNesting + 1);
    EXPECT_EQ (OwnFile::nestingDepth (deepXml, F::xml), OwnFile::maxNesting + 1);

    const test::TempFolder folder;
    const auto file = folder / "deep.json";
    juce::String text;

    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("[", OwnFile::maxNesting) + juce::String::repeatedString ("]", OwnFile::maxNesting)));
    EXPECT_EQ (OwnFile::readText (file, text, F::json), OwnFile::Result::ok);

    // text still holds what the read above gave, exactly maxNesting deep, so one more pair of
    // brackets goes just over.
    ASSERT_TRUE (file.replaceWithText ("[" + text + "]"));
    EXPECT_EQ (OwnFile::readText (file, text, F::json), OwnFile::Result::tooDeep);
    EXPECT_TRUE (text.isEmpty());
    EXPECT_EQ (OwnFile::readText (file, text, F::text), OwnFile::Result::ok);
}

} // namespace vexa
