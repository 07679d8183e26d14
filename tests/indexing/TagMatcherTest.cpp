#include "indexing/TagMatcher.h"
#include "indexing/Tagger.h"
#include "state/TagsModel.h"
#include "support/TagTestHelpers.h"
#include "support/LogCapture.h"
#include "support/CommitSeed.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct PathCase
    {
        const char* path;
        bool wordMode;
        std::set<juce::String> present;
        std::set<juce::String> absent;
    };

    // A user dictionary of one tag, Kick, with these exclusion patterns as written.
    juce::String kickExcluding (const juce::StringArray& patterns)
    {
        return "{ \"Kick\": { \"names\": [\"Kick\"], \"excludes\": [\"" + patterns.joinIntoString ("\", \"") + "\"] } }";
    }

    juce::String inLibrary (const juce::String& relative)
    {
        return "/lib/" + relative.replaceCharacter ('/', juce::File::getSeparatorChar());
    }
}

TEST (TagMatcher, BuiltInDictionaryTagsPathsAsDescribed)
{
    TagsModel model;
    model.loadTagTree();
    model.registerKeywords();
    juce::SharedResourcePointer<MainLog> log;
    TagMatcher matcher { model, *log };

    const std::vector<PathCase> cases {
        // camel-case word start inside a longer keyword
        { "BassDrum.wav", false, { "Kick", "Drums" }, {} },
        { "Kik 01.wav", false, { "Kick" }, {} },
        // a keyword inside a lower-case run does not count
        { "hat.wav", false, { "HiHat" }, {} },
        { "Open_hat 2.wav", false, { "HiHat" }, {} },
        { "02hat.wav", false, { "HiHat" }, {} },
        { "chat.wav", false, {}, { "HiHat" } },
        // only the first occurrence decides; file names fall back to words, folders don't
        { "that hat/x.wav", false, {}, { "HiHat" } },
        { "hat that/x.wav", false, { "HiHat" }, {} },
        { "thatHat.wav", false, { "HiHat" }, {} },
        // exclusions apply to the whole name, and only to their own tag
        { "Cymatic Kick.wav", false, { "Kick" }, { "Cymbals" } },
        { "Crash Cymbal.wav", false, { "Cymbals", "Crash" }, {} },
        { "Pad F maj.wav", false, { "Pad" }, { "FM" } },
        { "Pad Fmaj.wav", false, { "Pad" }, { "FM" } },
        { "Fmaj Chord.wav", false, { "Chord" }, { "FM" } },
        { "FM Bell.wav", false, { "FM", "Bell" }, {} },
        { "Construction Kit/Kick.wav", false, { "Kick", "Kit" }, { "Construction & Factory" } },
        // digit keywords after a separator, not after a letter; never in word mode
        { "Kick-808.wav", false, { "Kick", "Drum Machine" }, {} },
        { "Kick808.wav", false, { "Kick" }, { "Drum Machine" } },
        { "Kick-808.wav", true, { "Kick" }, { "Drum Machine" } },
        // word mode: whole words only
        { "BassDrum.wav", true, { "Bass", "Drums" }, { "Kick" } },
        { "bassdrum.wav", true, { "Kick" }, {} },
        { "D J Scratch.wav", true, { "Scratch" }, {} },
        // "label" is no keyword of the automaton; a word finds it
        { "Label/x.wav", false, {}, { "Label" } },
        { "Label/x.wav", true, { "Label" }, {} },
        // a file name where no keyword counts falls back to words; a folder name doesn't
        { "Label.wav", false, { "Label" }, {} },
        // store and genre tags through their names
        { "Vexa Packs/DNB Loop.wav", false, { "Vexa", "Drum & Bass" }, {} },
    };

    for (auto& c : cases)
    {
        const auto found = test::namesOf (matcher.getTagsForPath (inLibrary (c.path), "/lib", c.wordMode));
        const auto description = juce::String (c.path) + (c.wordMode ? " (words)" : " (keywords)");

        for (auto& name : c.present)
            EXPECT_TRUE (found.count (name) == 1) << description << " lacks " << name;

        for (auto& name : c.absent)
            EXPECT_TRUE (found.count (name) == 0) << description << " has " << name;
    }
}

TEST (TagMatcher, WalksUpToTheStopFolderAndReportsEachTagOnce)
{
    TagsModel model;
    model.loadTagTree();
    juce::SharedResourcePointer<MainLog> log;
    TagMatcher matcher { model, *log };

    const auto sep = juce::String::charToString (juce::File::getSeparatorChar());
    const auto root = sep + "lib" + sep + "Kick";

    const auto inRoot = matcher.getTagsForPath (root + sep + "snare.wav", root, false);
    EXPECT_EQ (test::namesOf (inRoot), (std::set<juce::String> { "Snare" }));

    const auto twice = matcher.getTagsForPath (root + sep + "Kick 01.wav", sep + "lib", false);
    EXPECT_EQ (twice.size(), 1u);

    // A stop folder that is no ancestor ends at the top instead of looping.
    const auto elsewhere = matcher.getTagsForPath (sep + "a" + sep + "Snare" + sep + "Kick.wav", sep + "zzz", false);
    EXPECT_EQ (test::namesOf (elsewhere), (std::set<juce::String> { "Kick", "Snare" }));
    EXPECT_TRUE (matcher.getTagsForPath ("Kick.wav", "", false).size() == 1);
}

// Files of one folder in a row, as a scan lists them: each sees the keywords
// as they are when it is matched, and its own stop folder and mode.
TEST (TagMatcher, FilesOfOneFolderFollowKeywordChangesBetweenThem)
{
    TagsModel model;
    model.loadTagTree();
    model.registerKeywords();
    juce::SharedResourcePointer<MainLog> log;
    TagMatcher matcher { model, *log };
    const auto kick = model.getTagForKeyword ("kick");
    ASSERT_NE (kick, nullptr);

    auto names = [&] (const char* file, const juce::String& stop = "/lib", bool words = false)
    {
        return test::namesOf (matcher.getTagsForPath (inLibrary (juce::String ("Zorblax Snares/") + file), stop, words));
    };

    EXPECT_EQ (names ("a.wav").count ("Kick"), 0u);
    model.addTagName (kick->getId(), "Zorblax");
    EXPECT_EQ (names ("b.wav").count ("Kick"), 1u);
    EXPECT_EQ (names ("c.wav", "/lib", true).count ("Kick"), 1u);
    EXPECT_EQ (names ("d.wav", inLibrary ("Zorblax Snares")).count ("Kick"), 0u);
    EXPECT_EQ (names ("e.wav", inLibrary ("Zorblax Snares")).count ("Snare"), 0u);
    EXPECT_EQ (names ("f.wav").count ("Snare"), 1u);
    model.removeTagName ("Zorblax");
    EXPECT_EQ (names ("g.wav").count ("Kick"), 0u);
    EXPECT_EQ (names ("h.wav").count ("Snare"), 1u);
}

TEST (TagMatcher, SplitsWordsAtCaseChangesAndJoinsSingleLetters)
{
    const std::vector<std::pair<const char*, juce::StringArray>> cases {
        { "BigKickLoop", { "Big", "Kick", "Loop" } },
        { "KICK_01", { "KICK" } },
        { "Kickdrum", { "Kickdrum" } },
        { "D J Scratch", { "DJ", "Scratch" } },
        { "HTMLParser", { "HTML", "Parser" } },
        { "x y 12 z-abc", { "xyz", "abc" } },
        { "", {} },
    };

    for (auto& [text, expected] : cases)
        EXPECT_EQ (TagMatcher::splitWords (text), expected) << text;
}

TEST (TagMatcher, AnInvalidExcludeIsLoggedAndSkippedWithoutStoppingTagging)
{
    test::ScopedUserDictionary dictionary (R"({ "Kick": { "names": ["Kick"], "excludes": ["(unclosed", "cymatic"] },
                                                "Snare": { "names": ["Snare"], "excludes": ["[z-a]"] } })");
    test::LogCapture watcher;

    TagsModel model;
    model.loadTagTree();
    juce::SharedResourcePointer<MainLog> log;
    TagMatcher matcher { model, *log };

    EXPECT_TRUE (watcher.text().contains ("TagMatcher:: Skipping invalid exclude pattern \"(unclosed\""));
    EXPECT_TRUE (watcher.text().contains ("\"[z-a]\""));
    EXPECT_EQ (test::namesOf (matcher.getTagsForPath ("/lib/Kick Snare.wav", "/lib", false)),
               (std::set<juce::String> { "Kick", "Snare" }));
    EXPECT_TRUE (matcher.getTagsForPath ("/lib/Cymatic Kick/x.wav", "/lib", false).empty());
}

// The expression compiler recurses once per group and copies states per
// counted repeat: 100,000 "(" overflowed the stack of the thread tagging. A
// pattern beyond the bounds is logged and skipped before it is compiled; one
// within them still excludes.
TEST (TagMatcher, PatternsBeyondTheBoundsAreSkippedBeforeTheyAreCompiled)
{
    const auto nested = [] (int depth) { return juce::String::repeatedString ("(", depth) + "cym" + juce::String::repeatedString (")", depth); };
    const juce::StringArray beyond { juce::String::repeatedString ("(", 100000), juce::String::repeatedString ("a", 300),
                                     nested (TagMatcher::maxPatternNesting + 1), "a{1000}", "a{3}b{3}c{3}" };
    const juce::StringArray within { nested (TagMatcher::maxPatternNesting), "x{32}", "[(((((((((]cymatic" };
    auto excludes = beyond;
    excludes.addArray (within);
    test::ScopedUserDictionary dictionary (kickExcluding (excludes));
    test::LogCapture watcher;

    TagsModel model;
    model.loadTagTree();
    juce::SharedResourcePointer<MainLog> log;
    TagMatcher matcher { model, *log };

    for (const auto& pattern : beyond)
        EXPECT_FALSE (TagMatcher::patternProblem (pattern.toStdString()).empty()) << pattern.substring (0, 40);

    for (const auto& pattern : within)
        EXPECT_TRUE (TagMatcher::patternProblem (pattern.toStdString()).empty()) << pattern;

    EXPECT_EQ (watcher.text().length() - watcher.text().replace ("TagMatcher:: Skipping exclude pattern", "").length(),
               beyond.size() * juce::String ("TagMatcher:: Skipping exclude pattern").length());
    EXPECT_EQ (test::namesOf (matcher.getTagsForPath ("/lib/Kick 1.wav", "/lib", false)), (std::set<juce::String> { "Kick" }));
    EXPECT_TRUE (matcher.getTagsForPath ("/lib/Cymatic Kick/x.wav", "/lib", false).empty());
}

// A backtracking matcher tries every way an ambiguous group can split a run:
// "(x|x)*y" against a few hundred x never came back and froze the tagging
// job. Within the bounds such a pattern must still answer, and still exclude
// what it matches; one that needs a back-reference is skipped.
TEST (TagMatcher, AmbiguousPatternsAnswerOnLongNamesAndStillExclude)
{
    // The last one is "(a)\1" once the dictionary's text is read.
    test::ScopedUserDictionary dictionary (kickExcluding ({ "(x|x)*y", "(x+x+)+y", "(x|xx)+y", "(.*x){12}y", "x*x*x*x*x*x*x*x*y", "(a)\\\\1" }));
    test::LogCapture watcher;

    TagsModel model;
    model.loadTagTree();
    juce::SharedResourcePointer<MainLog> log;
    TagMatcher matcher { model, *log };

    // In a folder's name: a file's name that an exclusion kept from the tag is matched again word by word.
    const auto run = juce::String::repeatedString ("x", 250);
    EXPECT_EQ (test::namesOf (matcher.getTagsForPath ("/lib/Kick " + run + "/1.wav", "/lib", false)), (std::set<juce::String> { "Kick" }));
    EXPECT_TRUE (matcher.getTagsForPath ("/lib/Kick " + run + "y/1.wav", "/lib", false).empty());
    EXPECT_TRUE (watcher.text().contains ("\"(a)\\1\""));
    EXPECT_EQ (test::namesOf (matcher.getTagsForPath ("/lib/Kick aa/1.wav", "/lib", false)), (std::set<juce::String> { "Kick" }));
}

// Seeded exclusion patterns, deep and long: groups nested from none to
// 100,000 deep, padding to a million characters, counted repeats of every
// size, each made so that its bounds are known from how it was built. One
// within the bounds must exclude the file names it matches, even in a path of
// 4,000 characters; one beyond them is skipped and the tag stays. A new seed
// with every commit, and the seeds that once failed.
TEST (TagMatcher, SeededDeepAndLongPatternsAreSkippedOrExcludeWhatTheyMatch)
{
    constexpr int patternsPerSeed = 300;
    std::vector<juce::int64> seeds { 60 };
    seeds.push_back (test::commitSeed ("exclusion patterns"));
    juce::SharedResourcePointer<MainLog> log;

    for (const auto seed : seeds)
    {
        juce::Random random (seed);
        int wrong = 0, skipped = 0;

        for (int i = 0; i < patternsPerSeed; ++i)
        {
            const auto pick = [&random] (std::initializer_list<int> small, int hugeFrom, int hugeTo)
            { return random.nextInt (8) == 0 ? hugeFrom + random.nextInt (hugeTo - hugeFrom) : *(small.begin() + random.nextInt ((int) small.size())); };
            const auto depth = pick ({ 0, 1, 3, 7, 8, 9, 12 }, 100, 100000);
            const auto repeats = random.nextInt (4);
            const auto count = pick ({ 1, 2, 31, 32, 33 }, 100, 100000);
            const auto padding = pick ({ 0, 10, 200, 240 }, 257, 1000000);
            const auto core = "cym" + juce::String::repeatedString ("x{" + juce::String (count) + "}", repeats);
            const auto pattern = juce::String::repeatedString ("(", depth) + core + juce::String::repeatedString (")", depth)
                                 + juce::String::repeatedString ("z", padding);
            const bool within = pattern.length() <= (int) TagMatcher::maxPatternLength && depth <= TagMatcher::maxPatternNesting
                                && (repeats == 0 || (count <= TagMatcher::maxPatternRepeatCount && repeats <= TagMatcher::maxPatternCountedRepeats));

            test::ScopedUserDictionary dictionary ("{ \"Kick\": { \"names\": [\"Kick\"], \"excludes\": [\"" + pattern + "\"] } }");
            TagsModel model;
            model.loadTagTree();
            TagMatcher matcher { model, *log };

            const auto matching = "cym" + juce::String::repeatedString ("x", count * repeats) + juce::String::repeatedString ("z", padding);
            const auto deepFolder = juce::String::repeatedString ("folder/", 4000 / 7);
            // In a folder's name: a file's name that only an exclusion kept from the tag is matched again word by word.
            const auto inPath = "/lib/" + deepFolder + "Kick " + matching + "/x.wav";
            const bool kickTagged = test::namesOf (matcher.getTagsForPath (inPath, "/lib", false)).count ("Kick") != 0;
            const bool plainTagged = test::namesOf (matcher.getTagsForPath ("/lib/" + deepFolder + "Kick 1/x.wav", "/lib", false)).count ("Kick") != 0;
            skipped += within ? 0 : 1;

            if (kickTagged == within || ! plainTagged)
            {
                ++wrong;
                ADD_FAILURE() << "seed " << seed << " pattern " << i << " (depth " << depth << ", " << repeats << " repeats of "
                              << count << ", " << padding << " padding, " << (within ? "within" : "beyond") << " the bounds): "
                              << (kickTagged ? "tagged" : "excluded") << " a matching name, " << (plainTagged ? "tagged" : "excluded")
                              << " a plain one";
            }
        }

        std::cout << "seed " << seed << ": " << patternsPerSeed << " exclusion patterns, " << skipped << " beyond the bounds, "
                  << wrong << " wrong" << std::endl;
    }
}

TEST (TagMatcher, UserTagNamesWithSymbolsAndEmojiMatchExactly)
{
    TagsModel model;
    model.loadTagTree();
    juce::SharedResourcePointer<MainLog> log;
    TagMatcher matcher { model, *log };

    const auto emoji = juce::String::fromUTF8 ("\xf0\x9f\x94\xa5");
    const auto symbols = model.createUserTag ("50%_Kick \"" + emoji + "\"", TagNode::standardTag);
    const auto longName = model.createUserTag (juce::String::repeatedString ("z", 500), TagNode::standardTag);

    auto tagsOf = [&] (const juce::String& fileName) { return matcher.getTagsForPath ("/lib/" + fileName, "/lib", false); };
    auto has = [] (const std::vector<TagNode::Ptr>& tags, const TagNode::Ptr& tag)
    {
        return std::find (tags.begin(), tags.end(), tag) != tags.end();
    };

    EXPECT_TRUE (has (tagsOf ("loop 50%_kick \"" + emoji + "\".wav"), symbols));
    EXPECT_FALSE (has (tagsOf ("loop 50x_kick \"" + emoji + "\".wav"), symbols));
    EXPECT_FALSE (has (tagsOf ("loop 50%-kick \"" + emoji + "\".wav"), symbols));
    EXPECT_TRUE (has (tagsOf (juce::String::repeatedString ("Z", 500) + ".wav"), longName));
    EXPECT_FALSE (has (tagsOf (juce::String::repeatedString ("z", 499) + ".wav"), longName));
}

} // namespace vexa

namespace vexa
{

TEST (Tagger, WordMatchingFollowsTheMarkerFileWhenATaggerIsMade)
{
    LocalDataService data;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<TagsModel> tags;
    juce::SharedResourcePointer<MainLog> log;
    LibraryJobServices services { data, *library, *tags, *log };

    const auto marker = getDataFolder().getChildFile (Tagger::useRegexMarker);
    marker.deleteFile();
    EXPECT_FALSE (Tagger (services).isUsingRegex());

    marker.create();
    Tagger withMarker (services);
    marker.deleteFile();
    EXPECT_TRUE (withMarker.isUsingRegex());
    EXPECT_FALSE (Tagger (services).isUsingRegex());
}

} // namespace vexa
