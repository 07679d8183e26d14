/*
 * Checks the settings that live in one XML file in the data folder: the constructor reads it,
 * typed members give access to the values, and save() writes it. Only properties that were set are
 * written, and an unset one reads as its default. A number that cannot be used falls back on its
 * own, while a file that cannot be read at all is moved aside under another name. Tests therefore
 * create, save and recreate the settings object around a file they write or inspect themselves.
 */
#include "state/DataFolder.h"
#include "state/SettingsState.h"
#include "support/ChangeCounter.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vexa
{

namespace
{
    struct SettingsStateTest : ::testing::Test
    {
        // The tests share one data folder on disk, so a file left by one would change the defaults
        // another expects.
        void SetUp() override { getDataFolder().deleteRecursively(); }
        void TearDown() override { getDataFolder().deleteRecursively(); }

        static juce::File settingsFile() { return getDataFolder().getChildFile ("settings.xml"); }

        static juce::Array<juce::File> keptAside()
        {
            // The wildcard also matches numbered or otherwise extended names, so several kept
            // copies are all found.
            return getDataFolder().findChildFiles (juce::File::findFiles, false, "settings.unreadable*.xml");
        }
    };

    // One row per setting: its default and another value, read and written
    // through the member the callers use.
    struct Setting
    {
        // Labels the failing setting in the test output, since all settings are checked in one
        // loop.
        const char* name;
        juce::var defaultValue;
        juce::var otherValue;
        // Reading and writing go through juce::var, so members of different types fit in one table
        // and compare the same way.
        std::function<juce::var (SettingsState&)> get;
        std::function<void (SettingsState&, const juce::var&)> set;
    };

    // The member's name becomes both the label and the access in the two lambdas, so the table
    // cannot pair a name with another member. The cast turns the var back into the member's type
    // before the assignment.
    #define VEXA_SETTING(member, type, def, other)                                                  \
        Setting { #member, juce::var (def), juce::var (other),                                     \
                  [] (SettingsState& s) { return juce::var (s.member.get()); },                     \
                  [] (SettingsState& s, const juce::var& v) { s.member = static_cast<type> (v); } }

    // A new setting has to be added here, or the round trip and the default check will pass
    // without covering it. The other values must differ from the defaults; several hold quotes,
    // markup characters or non-ASCII letters, so XML escaping is covered as well.
    std::vector<Setting> allSettings()
    {
        return {
            VEXA_SETTING (autoPlay, bool, true, false),
            VEXA_SETTING (loopPreview, bool, false, true),
            VEXA_SETTING (zeroLatency, bool, true, false),
            VEXA_SETTING (autoCheckForUpdates, bool, true, false),
            VEXA_SETTING (sendAnalytics, bool, true, false),
            VEXA_SETTING (showTooltips, bool, true, false),
            VEXA_SETTING (minimumLoopLengthMsecs, int, 1200, 850),
            VEXA_SETTING (useSystemFonts, bool, false, true),
            VEXA_SETTING (pathForRenderedFiles, juce::String, SettingsState::getDefaultRenderedFilesPath(), juce::String::fromUTF8 ("/tmp/my renders/Ünïcode_%")),
            VEXA_SETTING (useCustomRenderedFilesPath, bool, false, true),
            VEXA_SETTING (renderedPathMaxSizeInGB, float, 1.0f, 2.5f),
            VEXA_SETTING (limitRenderedFilesStorage, bool, false, true),
            VEXA_SETTING (showAtoZSectionHeaders, bool, true, false),
            VEXA_SETTING (hideUnselectableTagsInAtoZ, bool, true, false),
            VEXA_SETTING (tagDeleteAlways, int, 3, 1),
            VEXA_SETTING (contentDownloadPath, juce::String, SettingsState::getDefaultContentDownloadPath(), "/media/\"quoted\" drive/Downloads"),
            VEXA_SETTING (syncBPM, double, 120.0, 93.5),
            VEXA_SETTING (useRMSMetering, bool, false, true),
            VEXA_SETTING (rememberMe, bool, true, false),
            VEXA_SETTING (username, juce::String, juce::String(), "someone@example.com"),
            VEXA_SETTING (password, juce::String, juce::String(), "cHJvdGVjdGVk<&>"),
        };
    }

    #undef VEXA_SETTING
}

TEST_F (SettingsStateTest, AFreshDataFolderGivesEveryDefaultAndSavesAnEmptySettingsElement)
{
    SettingsState settings;

    // Every default is read before the save below, which also shows that reading a default does
    // not store it.
    for (const auto& s : allSettings())
        EXPECT_EQ (s.get (settings), s.defaultValue) << s.name;

    EXPECT_EQ (settings.pathForRenderedFiles.get(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Vexa/Renders").getFullPathName());

    settings.save();
    const auto text = settingsFile().loadFileAsString();
    // The header is compared exactly, including the carriage return and line feed after it.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("SETTINGS"));
    // No attributes means that defaults are left out of the file, so a later change of a default
    // still reaches users who never touched the setting.
    EXPECT_EQ (xml->getNumAttributes(), 0);
}

TEST_F (SettingsStateTest, EverySettingRoundTripsWithItsDefaultAndAnotherValue)
{
    for (const bool useDefaults : { true, false })
    {
        // Removes the file of the first pass, so the second starts without any stored values.
        getDataFolder().deleteRecursively();

        {
            // The inner scope ends this object before the next is built, so the values read back
            // can only come from the file.
            SettingsState settings;

            for (const auto& s : allSettings())
                s.set (settings, useDefaults ? s.defaultValue : s.otherValue);

            settings.save();
        }

        // Set properties are written, even when they hold the default.
        const auto xml = juce::parseXML (settingsFile());
        ASSERT_NE (xml, nullptr);
        // One attribute for each row of the table, in the pass with defaults too: a value counts
        // as set once it is assigned, whatever it is.
        EXPECT_EQ (xml->getNumAttributes(), (int) allSettings().size());
        EXPECT_EQ (xml->getStringAttribute ("autoPlay"), useDefaults ? "1" : "0");
        EXPECT_EQ (xml->getStringAttribute ("loopPreview"), useDefaults ? "0" : "1");

        SettingsState reloaded;

        for (const auto& s : allSettings())
            EXPECT_EQ (s.get (reloaded), useDefaults ? s.defaultValue : s.otherValue) << s.name;
    }
}

TEST_F (SettingsStateTest, OnlySetPropertiesAreWrittenAndUnknownOnesSurvive)
{
    getDataFolder().createDirectory();
    // Holds one known setting, one attribute that no member reads, and a child element, as another
    // program version might leave them.
    settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                    "<SETTINGS zeroLatency=\"0\" fromANewerVersion=\"yes\"><child/></SETTINGS>\r\n");

    {
        SettingsState settings;
        EXPECT_FALSE (settings.zeroLatency.get());
        EXPECT_TRUE (settings.autoPlay.get());
        settings.tagDeleteAlways = SettingsState::tagDeleteWithoutAsking;
        settings.save();
    }

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    // The three are the two attributes from the file and tagDeleteAlways, set above. autoPlay was
    // only read and so is missing.
    EXPECT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getStringAttribute ("zeroLatency"), "0");
    EXPECT_EQ (xml->getStringAttribute ("fromANewerVersion"), "yes");
    EXPECT_EQ (xml->getStringAttribute ("tagDeleteAlways"), "1");
    EXPECT_FALSE (xml->hasAttribute ("autoPlay"));
    EXPECT_TRUE (keptAside().isEmpty());
}

TEST_F (SettingsStateTest, NumbersThatAreNotNumbersFallBackToTheirDefaultsWithALogLine)
{
    // The text is put into the file as it stands; usable tells whether it should be accepted as a
    // number.
    struct Case { const char* text; bool usable; };

    // The refused texts cover non-finite values, overflow (1e999 is beyond the range of a double),
    // words, empty text, trailing letters and hexadecimal. Blanks around a number and exponents
    // are accepted.
    const Case cases[] = {
        { "nan", false }, { "NaN", false }, { "inf", false }, { "-inf", false }, { "1e999", false },
        { "-1e999", false }, { "fast", false }, { "", false }, { "12abc", false }, { "0x10", false },
        { "140", true }, { " 90.5 ", true }, { "1e2", true },
    };

    for (const auto& c : cases)
    {
        getDataFolder().createDirectory();
        const juce::String value (c.text);
        // The same text goes into four numeric settings, which proves that each falls back by
        // itself. autoPlay differs from its default to show that the file was read.
        settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SETTINGS syncBPM=\"" + value
                                        + "\" renderedPathMaxSizeInGB=\"" + value + "\" minimumLoopLengthMsecs=\""
                                        + value + "\" tagDeleteAlways=\"" + value + "\" autoPlay=\"0\"/>\r\n");
        // Must exist before the settings object, because the numbers are checked and logged while
        // its constructor reads the file.
        const test::LogCapture log;

        SettingsState settings;

        EXPECT_FALSE (settings.autoPlay.get()) << c.text << ": the rest of the file is still read";
        EXPECT_TRUE (std::isfinite (settings.syncBPM.get())) << c.text;
        EXPECT_TRUE (std::isfinite (settings.renderedPathMaxSizeInGB.get())) << c.text;

        if (c.usable)
        {
            // The expected value comes from the trimmed text: " 90.5 " gives 90.5 and 1e2 gives
            // 100.
            EXPECT_DOUBLE_EQ (settings.syncBPM.get(), value.trim().getDoubleValue()) << c.text;
            EXPECT_FALSE (log.contains ("is not a usable number")) << c.text;
            continue;
        }

        EXPECT_EQ (settings.syncBPM.get(), SettingsState::defaultSyncBPM) << c.text;
        EXPECT_EQ (settings.renderedPathMaxSizeInGB.get(), SettingsState::defaultRenderedPathMaxSizeInGB) << c.text;
        EXPECT_EQ (settings.minimumLoopLengthMsecs.get(), SettingsState::defaultMinimumLoopLengthMsecs) << c.text;
        EXPECT_EQ (settings.tagDeleteAlways.get(), SettingsState::tagDeleteAskEveryTime) << c.text;
        EXPECT_TRUE (log.contains ("SettingsState:: syncBPM \"" + value + "\" is not a usable number; using the default"))
            << c.text << log.text();
        EXPECT_TRUE (log.contains ("SettingsState:: renderedPathMaxSizeInGB")) << c.text;
        // A bad number does not make the file unreadable, so the file stays in place.
        EXPECT_TRUE (keptAside().isEmpty()) << c.text;
    }
}

TEST_F (SettingsStateTest, AnUnreadableFileIsKeptAsideAndTheDefaultsAreUsed)
{
    // Covers text that is not XML, an empty file, files cut off inside a tag, an attribute value
    // and the closing tag, and finally well-formed XML with the wrong root element. Where autoPlay
    // is present it is 0, so a partly read file would show as false.
    const juce::String cases[] = {
        "this is not xml at all",
        "",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SETTINGS autoPlay=\"0\"",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SETTINGS autoPlay=\"0",
        "<SETTINGS autoPlay=\"0\" tagDeleteAlways=\"1\"></SETT",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<WAVE autoPlay=\"0\" tagDeleteAlways=\"1\"/>",
    };

    for (const auto& content : cases)
    {
        getDataFolder().deleteRecursively();
        getDataFolder().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (content));

        {
            SettingsState settings;
            EXPECT_TRUE (settings.autoPlay.get()) << content;
            EXPECT_EQ (settings.tagDeleteAlways.get(), SettingsState::tagDeleteAskEveryTime) << content;

            const auto aside = keptAside();
            // Stops the test on a wrong count, because the next line reads the first entry.
            ASSERT_EQ (aside.size(), 1) << content;
            EXPECT_EQ (aside[0].loadFileAsString(), content);
            // The file was moved and not copied, which leaves the name free for the save below.
            EXPECT_FALSE (settingsFile().exists());

            settings.loopPreview = true;
            settings.save();
        }

        // The next start reads what was saved and leaves the kept copy alone.
        SettingsState reloaded;
        EXPECT_TRUE (reloaded.loopPreview.get());
        // Reading a good file must not add another copy, so the count is still one.
        ASSERT_EQ (keptAside().size(), 1);
        EXPECT_EQ (keptAside()[0].loadFileAsString(), content);
    }
}

TEST_F (SettingsStateTest, ASecondUnreadableFileDoesNotReplaceTheFirstKeptCopy)
{
    getDataFolder().createDirectory();
    // Building the object is enough to move the file aside; nothing is set or saved in these
    // scopes.
    settingsFile().replaceWithText ("first");
    { SettingsState settings; }
    settingsFile().replaceWithText ("second");
    { SettingsState settings; }

    juce::StringArray contents;
    for (const auto& f : keptAside())
        contents.add (f.loadFileAsString());

    // The order in which a folder lists its files is not fixed, so the contents are sorted before
    // they are compared.
    contents.sort (false);
    EXPECT_EQ (contents, juce::StringArray ({ "first", "second" }));
}

TEST_F (SettingsStateTest, AFolderInTheWayIsNeitherReadNorReplaced)
{
    // Creates a folder named settings.xml with another folder inside it, so replacing it would
    // lose something.
    ASSERT_TRUE (settingsFile().getChildFile ("inside").createDirectory());

    SettingsState settings;
    EXPECT_TRUE (settings.autoPlay.get());
    settings.autoPlay = false;
    settings.save();

    EXPECT_TRUE (settingsFile().isDirectory());
    // The save cannot write its file, but the value set in memory remains.
    EXPECT_FALSE (settings.autoPlay.get());
    // Only files are searched for, so the settings.xml folder itself is not counted.
    EXPECT_EQ (getDataFolder().findChildFiles (juce::File::findFiles, false, "*.xml").size(), 0) << "no temporary file left";
}

TEST_F (SettingsStateTest, ASetBroadcastsAChangeOnTheMessageThread)
{
    SettingsState settings;

    {
        // Lives in its own scope so that it is gone before the settings object it listens to.
        test::ChangeCounter listener { settings };
        settings.syncBPM = 140.0;
        EXPECT_TRUE (listener.waitFor (1));
        EXPECT_TRUE (listener.allOnMessageThread);
    }

    // Setting never saves by itself.
    EXPECT_FALSE (settingsFile().exists());
}

} // namespace vexa
