/*
 * Drives the tag picker of the add-tag dialog inside a real editor: text goes into its box, keys
 * go to its key handler, and the rows, the selected row and the chosen text are read back. Before
 * each test the fixture creates four user tags of three types and selects a sample, so that a
 * chosen tag has something to land on. Dialog and list updates may be posted, so the helpers that
 * open the picker and type into it flush the message queue before anything is read. The tests
 * cover grouping and key movement, which names are offered or accepted, and the size of a long
 * list.
 */
#include "ui/support/EditorFixture.h"

#include "controller/SampleSelectionActions.h"
#include "controller/TagActions.h"
#include "state/SelectedSampleState.h"
#include "ui/editor/AskForTagComponent.h"
#include "ui/editor/EditorDialogs.h"
#include "ui/kit/Modals.h"
#include "ui/sidepanel/AddTagSelector.h"
#include "ui/kit/TagsHeading.h"

namespace vexa
{
namespace
{
    struct Picker : test::EditorFixture
    {
        TagActions& tagActions() { return actions().getTagActions(); }
        EditorDialogs& dialogs() { return *dynamic_cast<EditorDialogs*> (editor->getServices().tagDialogs); }
        Modals& modals() { return *dynamic_cast<Modals*> (editor->getServices().modals); }

        // Asks for a tag through the controller and flushes, since the dialog's content must exist
        // before its picker can be taken. The reference is good only while that content lives, so
        // a test opens the picker once and keeps to it.
        AddTagSelector& open()
        {
            tagActions().askForTagToAdd (false);
            test::flushMessages();
            return dynamic_cast<AddTagSelector&> (dialogs().getAddTagContent()->getPicker());
        }

        void type (AddTagSelector& picker, const juce::String& text)
        {
            picker.setText (text);
            test::flushMessages();
        }

        // Calls the key handler directly, naming the text editor as the origin, so no keyboard
        // focus is needed. The result tells whether the picker used the key up; false means the
        // key is left for the dialog.
        bool press (AddTagSelector& picker, int key)
        {
            return picker.keyPressed (juce::KeyPress (key), &picker.getEditor());
        }

        // The heading component a list row carries, if any.
        static TagsHeading* headingAt (AddTagSelector& picker, int row)
        {
            // A list box has components only for rows on screen, so null can also mean a row that
            // is scrolled out of sight.
            auto* rowComponent = picker.getList().getComponentForRowNumber (row);
            if (rowComponent == nullptr)
                return nullptr;
            if (auto* heading = dynamic_cast<TagsHeading*> (rowComponent))
                return heading;
            // The row component is tried first, then its direct children; a heading nested deeper
            // would not be found.
            for (auto* child : rowComponent->getChildren())
                if (auto* heading = dynamic_cast<TagsHeading*> (child))
                    return heading;
            return nullptr;
        }

        std::vector<juce::String> rows (AddTagSelector& picker)
        {
            std::vector<juce::String> texts;
            for (int row = 0; row < picker.getNumRows(); ++row)
                texts.push_back (picker.getRowText (row));
            return texts;
        }

        void SetUp() override
        {
            EditorFixture::SetUp();
            openEditor();
            // All four names begin with zq in some case, so one query matches them all. Creation
            // order differs from display order: zqd is made before Zqa but must be listed after
            // it.
            for (auto [name, type] : std::initializer_list<std::pair<const char*, TagNode::TagType>> {
                     { "zqd", TagNode::standardTag },
                     { "Zqa", TagNode::standardTag },
                     { "Zqb", TagNode::labelTag },
                     { "Zqc", TagNode::genreTag } })
                ASSERT_NE (tagActions().createUserTag (name, type, false, false, false), nullptr) << name;
            // Tags are added to the selected item, so one must be selected before the dialog is
            // answered.
            actions().getSampleSelection().selectRow (3);
            test::flushMessages();
        }
    };
} // namespace

TEST_F (Picker, MatchesAreGroupedTagsLabelsGenresAndTheKeysSkipHeadingsAndWrap)
{
    auto& picker = open();
    type (picker, "zq");
    EXPECT_EQ (rows (picker), (std::vector<juce::String> { "TAGS", "Zqa", "zqd", "LABELS", "Zqb", "GENRES", "Zqc" }));
    // Row 0 is a heading, so the first match, in row 1, is the one preselected.
    EXPECT_EQ (picker.getList().getSelectedRow(), 1);
    // Three headings and four tags make the seven rows; headings are as tall as tags.
    EXPECT_EQ (picker.getList().getHeight(), 7 * AddTagSelector::rowHeight);
    for (auto [row, type, first] : { std::tuple<int, int, bool> { 0, TagNode::standardTag, true },
                                     { 3, TagNode::labelTag, false },
                                     { 5, TagNode::genreTag, false } })
    {
        auto* heading = headingAt (picker, row);
        ASSERT_NE (heading, nullptr) << row;
        EXPECT_EQ (heading->getType(), type);
        EXPECT_EQ (heading->isFirst(), first);
    }
    EXPECT_EQ (headingAt (picker, 1), nullptr);
    // The list sits directly on top of the picker. The picker's origin is converted to the
    // top-level component's coordinates so that it can be compared with the list's bounds.
    EXPECT_EQ (picker.getList().getBottom(),
               picker.getTopLevelComponent()->getLocalPoint (&picker, juce::Point<int> (0, 0)).y);

    // Down from row 1 visits 2, 4 and 6, passing the headings at 3 and 5, then wraps past the
    // heading at 0 to row 1. Up wraps back to 6 and ends on row 2, which is zqd, the tag that
    // Return takes next.
    const struct
    {
        int key;
        int row;
    } steps[] = { { juce::KeyPress::downKey, 2 }, { juce::KeyPress::downKey, 4 }, { juce::KeyPress::downKey, 6 }, { juce::KeyPress::downKey, 1 }, { juce::KeyPress::upKey, 6 }, { juce::KeyPress::upKey, 4 }, { juce::KeyPress::upKey, 2 } };
    for (const auto& step : steps)
    {
        EXPECT_TRUE (press (picker, step.key));
        EXPECT_EQ (picker.getList().getSelectedRow(), step.row);
    }

    // Return takes the selected match; the dialog adds it.
    EXPECT_TRUE (press (picker, juce::KeyPress::returnKey));
    EXPECT_TRUE (picker.isSuggestionChosen());
    EXPECT_EQ (picker.getText(), "zqd");
    // Taking a match fills the box and empties the list, but the tag is added only once OK is
    // clicked.
    EXPECT_EQ (picker.getNumRows(), 0);
    test::flushMessages();
    modals().clickOk();
    test::flushMessages();
    const auto tag = tagActions().findTagNamed ("zqd");
    ASSERT_NE (tag, nullptr);
    const auto& held = actions().getModel().getSelectedItem()->getTags();
    EXPECT_NE (std::find (held.begin(), held.end(), tag), held.end());
    // Reads the database file, so a tag held only in memory would fail. The count of 1 also shows
    // that no second file was given the tag.
    EXPECT_EQ (test::queryText (getDatabaseFile(), "SELECT COUNT(*) FROM file_tags WHERE tag_id = "
                                                       + std::to_string (tag->getId())),
               "1");
}

TEST_F (Picker, TheSamplesOwnTagsAreNeverOfferedAndNameNoNewTag)
{
    // The tag must be on the sample before the picker opens, as the offers leave out what the
    // sample already has.
    tagActions().addTagToSelectedItem (tagActions().findTagNamed ("Zqa"));
    test::flushMessages();
    auto& picker = open();
    type (picker, "zq");
    EXPECT_EQ (rows (picker), (std::vector<juce::String> { "TAGS", "zqd", "LABELS", "Zqb", "GENRES", "Zqc" }));
    // Names clash regardless of case: zqa with Zqa, though that tag is not offered, and ZQD with
    // zqd. An empty name passes, while one made of blanks alone is refused.
    EXPECT_FALSE (picker.isNewTagNameValid ("zqa"));
    EXPECT_FALSE (picker.isNewTagNameValid ("ZQD"));
    EXPECT_TRUE (picker.isNewTagNameValid ("zqe"));
    EXPECT_TRUE (picker.isNewTagNameValid (""));
    EXPECT_FALSE (picker.isNewTagNameValid ("   "));

    // Blanks hide the list; Escape clears the box and is left for the dialog.
    type (picker, "   ");
    EXPECT_EQ (picker.getNumRows(), 0);
    EXPECT_FALSE (picker.getList().isVisible());
    type (picker, "zq");
    // The key does its work in the picker yet reports false, so the dialog sees it too.
    EXPECT_FALSE (press (picker, juce::KeyPress::escapeKey));
    EXPECT_EQ (picker.getText(), "");
    EXPECT_EQ (picker.getNumRows(), 0);

    // Typing after a choice clears the choice.
    type (picker, "zqd");
    // Tab takes the selected match just as Return does.
    EXPECT_TRUE (press (picker, juce::KeyPress::tabKey));
    EXPECT_TRUE (picker.isSuggestionChosen());
    // No tag matches zqdx, so the list has no selected row when Return is pressed below.
    type (picker, "zqdx");
    EXPECT_FALSE (picker.isSuggestionChosen());
    // Nothing selected to take: Return goes on to the dialog.
    EXPECT_FALSE (press (picker, juce::KeyPress::returnKey));
}

TEST_F (Picker, MoreThanThirteenRowsScrollInAWiderList)
{
    // Fifteen tags, Zqm00 to Zqm14, of one type need one heading, which gives the 16 rows expected
    // below.
    for (int i = 0; i < 15; ++i)
        tagActions().createUserTag ("Zqm" + juce::String (i).paddedLeft ('0', 2), TagNode::standardTag, false, false,
                                    false);
    auto& picker = open();
    type (picker, "zqm");
    EXPECT_EQ (picker.getNumRows(), 16);
    EXPECT_EQ (picker.getList().getHeight(), AddTagSelector::maxVisibleRows * AddTagSelector::rowHeight);
    // Height stops at the visible maximum, while the list becomes 5 pixels wider than the picker:
    // 285 against 280.
    EXPECT_EQ (picker.getList().getWidth(), picker.getWidth() + 5);
    EXPECT_EQ (picker.getWidth(), 280);
    // Up from row 1 skips the heading and wraps to row 15, the last one; Down from there returns
    // to row 1.
    EXPECT_TRUE (press (picker, juce::KeyPress::upKey));
    EXPECT_EQ (picker.getList().getSelectedRow(), 15);
    EXPECT_TRUE (press (picker, juce::KeyPress::downKey));
    EXPECT_EQ (picker.getList().getSelectedRow(), 1);
}

} // namespace vexa
