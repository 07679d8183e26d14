/*
 * Checks the editor's commands against a real editor window: the list of ids with names,
 * categories and default keys, which commands are enabled in which state, and how changed keys
 * survive in the key map file. A typical test opens an editor, sends a key or queries a command,
 * flushes the message queue so that posted work lands, and then reads the sample list or the
 * layout. The key map file is read when an editor opens and written when it closes, so it could
 * carry state from one test to the next; the fixture deletes it on both sides.
 */
#include "ui/support/EditorFixture.h"

#include "controller/SampleSelectionActions.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "ui/editor/EditorCommands.h"

#include <malloc.h>

namespace vexa
{

// Each test starts from the default keys and leaves no key map behind.
struct Commands : test::EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        getDataFolder().getChildFile (VexaWaveEditor::keyMapFileName).deleteFile();
    }

    void TearDown() override
    {
        // The base goes first, so a key map written while it tears down is deleted too. The
        // pattern ends in a star to catch the keymap.xml.damaged- copies as well.
        EditorFixture::TearDown();
        for (const auto& file : getDataFolder().findChildFiles (juce::File::findFiles, false, "keymap.xml*"))
            file.deleteFile();
    }
};

namespace
{
    juce::File keyMapFile()
    {
        return getDataFolder().getChildFile (VexaWaveEditor::keyMapFileName);
    }

    // Joins the key descriptions with spaces in the order the mapping set holds them, so T
    // followed by Y gives "T Y" and a command without keys gives an empty string.
    juce::String keysOf (juce::KeyPressMappingSet& keys, juce::CommandID id)
    {
        juce::StringArray texts;
        for (const auto& key : keys.getKeyPressesAssignedToCommand (id))
            texts.add (key.getTextDescription());
        return texts.joinIntoString (" ");
    }
} // namespace

TEST_F (Commands, TheFortyAreRegisteredInOrderWithTheirNamesCategoriesAndKeys)
{
    auto& manager = openEditor().getCommandManager();
    juce::Array<juce::CommandID> ids;
    EditorCommands::getAllCommands (ids);
    // Forty ids, compared in order as well as by content. The order has an effect: when two
    // commands share a key, the earlier one answers to it, so moving an id can change what a key
    // does.
    const juce::Array<juce::CommandID> order { 2, 46, 4, 3, 1, 7, 44, 8, 9, 11, 10, 12, 5, 6,
                                               40, 41, 21, 22, 24, 25, 23, 17, 18, 19, 20, 42, 43, 47,
                                               48, 49, 50, 51, 52, 14, 53, 54, 55, 56, 57, 58 };
    EXPECT_EQ (ids, order);

    auto& keys = *manager.getKeyMappings();
    const struct
    {
        juce::CommandID id;
        const char* name;
        const char* category;
        juce::KeyPress key;
    } cases[] = {
        { 1, "Toggle Favorite", "Selected Sample", juce::KeyPress (juce::KeyPress::rightKey) },
        { 4, "Next sample", "General", juce::KeyPress (juce::KeyPress::downKey) },
        { 6, "Previous Random Sample", "General", juce::KeyPress ('r', juce::ModifierKeys::commandModifier, 0) },
        { 10, "Show Account", "Views", juce::KeyPress ('a', juce::ModifierKeys::shiftModifier, 0) },
        { 14, "Clear search", "Search",
          juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::commandModifier, 0) },
        { 20, "Toggle Loop Mode", "Selected Sample", juce::KeyPress ('\'') },
        { 41, "Show Debug Panel", "Debug", juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0) },
        { 43, "Reset Tuning", "Tuning", juce::KeyPress (juce::KeyPress::F7Key, juce::ModifierKeys::altModifier, 0) },
        { 44, "Clear Favorites", "General",
          juce::KeyPress ('f', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0) },
        { 48, "Add Multiple Library Locations", "Libraries",
          juce::KeyPress ('l', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0) },
        { 58, "Hide duplicates", "Search", juce::KeyPress ('h') },
    };
    for (const auto& c : cases)
    {
        const auto* info = manager.getCommandForID (c.id);
        ASSERT_NE (info, nullptr) << c.id;
        EXPECT_EQ (info->shortName, c.name);
        EXPECT_EQ (info->categoryName, c.category);
        EXPECT_TRUE (keys.containsMapping (c.id, c.key)) << c.name;
    }
    EXPECT_TRUE (keys.getKeyPressesAssignedToCommand (53).isEmpty());

    // Two commands share Ctrl+Left: the first registered wins.
    const juce::KeyPress ctrlLeft (juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier, 0);
    EXPECT_TRUE (keys.containsMapping (56, ctrlLeft));
    // 25 stands ahead of 56 in the list above, so it gets the key although 56 holds the same
    // mapping.
    EXPECT_EQ (keys.findCommandForKeyPress (ctrlLeft), 25);
    EXPECT_EQ (keys.findCommandForKeyPress (juce::KeyPress ('T')), 8) << "a letter in either case";

    EXPECT_FALSE (editor->perform (juce::ApplicationCommandTarget::InvocationInfo (13)));
    EXPECT_FALSE (editor->perform (juce::ApplicationCommandTarget::InvocationInfo (99)));
}

TEST_F (Commands, KeysOfTheWindowMoveTheSelectionAndEdgesDoNothing)
{
    openEditor();
    auto& list = actions().getSampleList();
    auto& keys = *editor->getCommandManager().getKeyMappings();
    // Sends the key through the mapping set with the editor as its source. The mapping set returns
    // true only if an enabled command took the key, so at the list's edges the command still runs
    // and just moves nothing. The flush lets posted work finish before the row is read.
    const auto press = [&] (juce::KeyPress key)
    {
        EXPECT_TRUE (keys.keyPressed (key, editor.get()));
        test::flushMessages();
    };

    actions().getSampleSelection().selectRow (0);
    test::flushMessages();
    ASSERT_EQ (list.getCurrentRow(), 0);
    press (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (list.getCurrentRow(), 0) << "nothing above the first row";
    press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (list.getCurrentRow(), 1);
    press (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (list.getCurrentRow(), 0);

    const auto last = list.getTotalSize() - 1;
    actions().getSampleSelection().selectRow (last);
    test::flushMessages();
    press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (list.getCurrentRow(), last) << "nothing below the last row";

    // One random pick: going back needs two.
    press (juce::KeyPress ('r'));
    ASSERT_EQ (list.getRandomHistory().size(), 1u);
    juce::ApplicationCommandInfo info (0);
    // Command 6 goes back through the random history. With one entry there is nothing earlier to
    // return to, so the disabled bit must be set; a nonzero result of the mask means disabled.
    editor->getCommandInfo (6, info);
    EXPECT_NE (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    press (juce::KeyPress ('r'));
    editor->getCommandInfo (6, info);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);

    press (juce::KeyPress ('t'));
    EXPECT_EQ (layout().leftPanelContent.get(), "TagsView");
    press (juce::KeyPress ('l'));
    EXPECT_EQ (layout().leftPanelContent.get(), "LocationsView");
}

TEST_F (Commands, ResetBpmWaitsForAnEmptySelectionWhileHalvingActsOnIt)
{
    openEditor();
    actions().getSampleSelection().selectRow (3);
    test::flushMessages();
    const auto selected = actions().getModel().getSelectedItem();
    ASSERT_NE (selected, nullptr);

    juce::ApplicationCommandInfo info (0);
    editor->getCommandInfo (19, info);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    editor->getCommandInfo (55, info);
    EXPECT_TRUE (info.shortName == "Enable filters" || info.shortName == "Disable filters");

    // One item is enough to make the multiple selection count, even though it is the sample
    // already selected. From here on 19 is disabled, 17 stays enabled and 55 takes a name that
    // fits either filter state.
    actions().getModel().getMultipleSelectionModel()->addItem (selected);
    editor->getCommandInfo (19, info);
    EXPECT_NE (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    editor->getCommandInfo (17, info);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    editor->getCommandInfo (55, info);
    EXPECT_EQ (info.shortName, "Toggle filters");
    EXPECT_EQ (info.description, "Switch on/off the filters for current sample");
}

TEST_F (Commands, TheKeyMapKeepsOnlyTheDifferencesUnderItsHeaderAndReadsThemBack)
{
    keyMapFile().deleteFile();
    openEditor();
    closeEditor();
    const auto unchanged = keyMapFile().loadFileAsString();
    EXPECT_EQ (unchanged, "<!-- Vexa Tonalith Key map -->\r\n\r\n<KEYMAPPINGS basedOnDefaults=\"1\"/>\r\n");

    openEditor();
    auto* keys = editor->getCommandManager().getKeyMappings();
    // Index 0 is the command's first key, here T. Taking a default away has to be stored as an
    // UNMAPPING, while the two added keys become MAPPING elements.
    keys->removeKeyPress (8, 0);
    keys->addKeyPress (9, juce::KeyPress ('y', juce::ModifierKeys::altModifier, 0));
    keys->addKeyPress (48, juce::KeyPress ('k', juce::ModifierKeys::altModifier, 0));
    closeEditor();

    juce::MemoryBlock bytes;
    ASSERT_TRUE (keyMapFile().loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("<!-- Vexa Tonalith Key map -->\r\n\r\n<KEYMAPPINGS basedOnDefaults=\"1\">\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_TRUE (text.contains ("description=\"Add each sub-folder as a separate library to the Tonalith\"\r\n"))
        << "attributes past 60 characters go on the next line";
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    const auto* unmapping = xml->getChildByName ("UNMAPPING");
    ASSERT_NE (unmapping, nullptr);
    EXPECT_EQ (unmapping->getStringAttribute ("commandId"), "8");
    EXPECT_EQ (unmapping->getStringAttribute ("key"), "T");
    EXPECT_EQ (unmapping->getStringAttribute ("description"), "Show the tags A to Z panel");
    // getChildByName returns the first match. Two keys were added, and 9 comes before 48 in the
    // registration order, so 9 is the one expected here.
    const auto* mapping = xml->getChildByName ("MAPPING");
    ASSERT_NE (mapping, nullptr);
    EXPECT_EQ (mapping->getStringAttribute ("commandId"), "9");

    openEditor();
    // Fetched anew, because the earlier pointer led into the command manager of the editor that
    // was closed.
    keys = editor->getCommandManager().getKeyMappings();
    EXPECT_EQ (keysOf (*keys, 8), "");
    EXPECT_TRUE (keys->containsMapping (9, juce::KeyPress ('y', juce::ModifierKeys::altModifier, 0)));
    closeEditor();

    juce::MemoryBlock again;
    ASSERT_TRUE (keyMapFile().loadFileAsData (again));
    EXPECT_EQ (again, bytes) << "read and written back byte for byte";
}

TEST_F (Commands, ARefusedInstanceNeverTouchesTheKeyMap)
{
    const juce::String users = "<!-- Vexa Tonalith Key map -->\r\n\r\n<KEYMAPPINGS basedOnDefaults=\"1\">\r\n"
                               "  <UNMAPPING commandId=\"8\" description=\"Show the tags A to Z panel\" key=\"T\"/>\r\n"
                               "</KEYMAPPINGS>\r\n";
    ASSERT_TRUE (keyMapFile().replaceWithText (users, false, false, nullptr));
    {
        // Built directly rather than through openEditor, with a null second argument. The block
        // ends its life before the file is read, so a save on the way out would be caught too.
        VexaWaveEditor refused (*processor, nullptr);
        test::flushMessages();
    }
    EXPECT_EQ (keyMapFile().loadFileAsString(), users);
}

TEST_F (Commands, BadKeyMapsLeaveTheDefaultsOrTheirGoodPartsAndNeverStopTheWindow)
{
    const auto header = juce::String ("<!-- Vexa Tonalith Key map -->\r\n\r\n");
    juce::String many = header + "<KEYMAPPINGS basedOnDefaults=\"1\">";
    // The letter repeats every 26 entries: i = 0 gives a, 25 gives z and 26 gives a again. So the
    // ten thousand entries name just 26 different keys, all for command 9, and command 8 must keep
    // its T.
    for (int i = 0; i < 10000; ++i)
        many << "<MAPPING commandId=\"9\" description=\"\" key=\"alt + " << juce::String::charToString ('a' + i % 26)
             << "\"/>";
    many << "</KEYMAPPINGS>";

    const struct
    {
        const char* name;
        juce::String text;
        // Whether the file is expected to be moved to a keymap.xml.damaged- name. That is for
        // content that doesn't parse or has another root element; a well-formed key map with
        // unusable entries is not set aside, and those entries are ignored.
        bool setAside;
        // The keys command 8 should have after loading. Y given twice appears once, and Y given to
        // both 8 and 9 still counts for 8.
        juce::String tagsKeys;
    } cases[] = {
        { "truncated", header + "<KEYMAPPINGS basedOnDefaults=\"1\"><UNMAPPING commandId=\"8\" key=", true, "T" },
        { "not XML", "this is not a key map", true, "T" },
        { "another document", "<PLUGIN/>", true, "T" },
        { "unknown ids",
          header + "<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=\"7ff\" key=\"Z\"/>"
                   "<UNMAPPING commandId=\"zz\" key=\"T\"/></KEYMAPPINGS>",
          false, "T" },
        { "duplicates",
          header + "<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=\"8\" key=\"Y\"/>"
                   "<MAPPING commandId=\"8\" key=\"Y\"/></KEYMAPPINGS>",
          false, "T Y" },
        { "one key for two commands",
          header + "<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=\"8\" key=\"Y\"/>"
                   "<MAPPING commandId=\"9\" key=\"Y\"/></KEYMAPPINGS>",
          false, "T Y" },
        { "ten thousand", many, false, "T" },
    };
    for (const auto& c : cases)
    {
        for (const auto& old : getDataFolder().findChildFiles (juce::File::findFiles, false, "keymap.xml*"))
            old.deleteFile();
        ASSERT_TRUE (keyMapFile().replaceWithText (c.text, false, false, nullptr));
        openEditor();
        EXPECT_TRUE (editor->isContentBuilt()) << c.name;
        EXPECT_EQ (keysOf (*editor->getCommandManager().getKeyMappings(), 8), c.tagsKeys) << c.name;
        EXPECT_EQ (getDataFolder().findChildFiles (juce::File::findFiles, false, "keymap.xml.damaged-*").size(),
                   c.setAside ? 1 : 0)
            << c.name;
        closeEditor();
        // Closing saves again, so even after a damaged file the folder ends up with one that
        // parses.
        EXPECT_TRUE (juce::parseXML (keyMapFile()) != nullptr) << c.name;
    }
}

TEST_F (Commands, ClosingTheEditorWhileAKeysJobRunsEndsTheJobAndTheCommandSafely)
{
    // Double BPM on a selection runs a job, its message loop going on
    // meanwhile; the host closes the editor in it. The framework goes on
    // using the command manager once the command returns.
    openEditor();
    actions().getSampleSelection().selectRow (2);
    test::flushMessages();
    const auto selected = actions().getModel().getSelectedItem();
    ASSERT_NE (selected, nullptr);
    const auto tempo = selected->getTempo();
    actions().getModel().getMultipleSelectionModel()->addItem (selected);

    bool closed = false;
    // Only queued here. It runs once messages are dispatched: in the loop of the job below, or at
    // the latest in the flush after the command.
    juce::MessageManager::callAsync ([this, &closed]
                                     {
                                         closeEditor();
                                         closed = true; });
    auto& manager = editor->getCommandManager();
    // Freed memory filled with a pattern no live pointer holds, so that use of
    // a freed manager faults here rather than by chance.
    mallopt (M_PERTURB, 0xa5);
    // The false makes the call synchronous, so the editor can be closed while this call is still
    // on the stack.
    manager.invokeDirectly (EditorCommands::doubleBpm, false);
    // The setting holds for the whole process, so it is turned off before later tests allocate.
    mallopt (M_PERTURB, 0);
    test::flushMessages();

    EXPECT_TRUE (closed);
    EXPECT_EQ (editor, nullptr);
    // Cancelled with its box, or done before: either way the sample is whole.
    EXPECT_TRUE (selected->getTempo() == tempo || selected->getTempo() == tempo * 2.0);
}

} // namespace vexa
