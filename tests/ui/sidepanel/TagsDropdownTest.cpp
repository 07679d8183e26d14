/*
 * Checks the dropdown that lists the selected sample's tags: how its popup is sized, how a row
 * click asks before removing a tag, and how it behaves when destroyed soon after its popup closes.
 * The fixture opens an editor, selects the first sample and adds a dropdown of its own as a child.
 * Tags are changed through the tag actions, and a flush lets the dropdown catch up before it is
 * measured. Removal is checked in the database file as well as in the list.
 */
#include "ui/support/EditorFixture.h"

#include "controller/SampleSelectionActions.h"
#include "controller/TagActions.h"
#include "state/SelectedSampleState.h"
#include "state/TagsModel.h"
#include "ui/kit/MiniConfirmation.h"
#include "ui/sidepanel/TagsDropdown.h"
#include "ui/support/MouseEvents.h"

namespace vexa
{
namespace
{
    struct SampleTags : test::EditorFixture
    {
        juce::SharedResourcePointer<TagsModel> tags;
        std::unique_ptr<TagsDropdown> dropdown;

        TagActions& tagActions() { return actions().getTagActions(); }

        // The sample is selected before the dropdown exists, and the dropdown is given its actions
        // only once it is inside the editor. From then on it has a selected sample to show.
        void SetUp() override
        {
            EditorFixture::SetUp();
            openEditor();
            actions().getSampleSelection().selectRow (0);
            test::flushMessages();
            dropdown = std::make_unique<TagsDropdown>();
            editor->addAndMakeVisible (*dropdown);
            ActionComponent::setActionsAndInit (*dropdown, &actions());
            test::flushMessages();
        }

        void TearDown() override
        {
            // The dropdown is a child of the editor and uses its actions, so it is destroyed while
            // both still exist.
            dropdown.reset();
            EditorFixture::TearDown();
        }

        // Takes every real tag off the selected sample: Untagged is left.
        void untagSample()
        {
            for (auto& tag : actions().getModel().getSelectedSampleState()->getTags())
                if (tag->getId() != TagNode::untaggedId)
                    tagActions().removeTagFromSelectedItem (tag);
            test::flushMessages();
        }

        // A left click on the tag list's row.
        void clickRow (int row)
        {
            auto& list = dropdown->getTagList();
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {},
                                          juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list,
                                          &list, now, {}, now, 1, false);
            // Calls the list's row handler directly with a made-up event. The event's position can
            // stay at the origin because the row is passed separately.
            list.listBoxItemClicked (row, event);
        }

        // Counts the links in the database file itself, so a removal that only reached the model
        // in memory would show up.
        int storedUses (const TagNode::Ptr& tag)
        {
            return std::stoi (test::queryText (getDatabaseFile(), "SELECT COUNT(*) FROM file_tags WHERE tag_id = "
                                                                      + std::to_string (tag->getId())));
        }
    };
} // namespace

TEST_F (SampleTags, ThePopupIsSizedByTheTagsAndAnUntaggedSampleShowsOnlyThePlus)
{
    EXPECT_EQ (dropdown->getBounds().getWidth(), 44);
    EXPECT_EQ (dropdown->getHeight(), 21);

    untagSample();
    EXPECT_EQ (dropdown->getTagList().getNumRows(), 0);
    // With no rows the list takes no space, leaving a fixed popup of 150 by 47 that holds just the
    // plus button.
    EXPECT_EQ (dropdown->getPopupContent().getBounds().withZeroOrigin(), juce::Rectangle<int> (150, 47));
    EXPECT_EQ (dropdown->getAddButton().getBounds(), juce::Rectangle<int> (10, 13, 55, 24));

    // The sizes build on each other: 1 and 3 lie below the limit of 13 visible rows and 15 lies
    // above it.
    for (int n : { 1, 3, 15 })
    {
        while (dropdown->getTagList().getNumRows() < n)
        {
            // Named after the current row count (Zt0, Zt1 and so on), so each new tag gets a name
            // not used before in the loop.
            const auto name = "Zt" + juce::String (dropdown->getTagList().getNumRows());
            tagActions().addTagToSelectedItem (tagActions().createUserTag (name, TagNode::standardTag, false, false, false));
            test::flushMessages();
        }
        // The height stops growing at 13 rows. One tag gives a popup of 22 + 54 = 76; fifteen give
        // 22 * 13 + 54 = 340, with the button at 306.
        const auto shown = juce::jmin (n, 13);
        EXPECT_EQ (dropdown->getPopupContent().getBounds().withZeroOrigin(),
                   juce::Rectangle<int> (150, 22 * shown + 54))
            << n;
        EXPECT_EQ (dropdown->getTagList().getBounds(), juce::Rectangle<int> (10, 10, 130, 22 * shown)) << n;
        EXPECT_EQ (dropdown->getAddButton().getBounds(), juce::Rectangle<int> (10, 22 * shown + 20, 55, 24)) << n;
    }
}

TEST_F (SampleTags, ARowAsksBeforeTakingTheTagOffTheSample)
{
    untagSample();
    const auto genre = tagActions().createUserTag ("Zgenre", TagNode::genreTag, false, false, false);
    tagActions().addTagToSelectedItem (genre);
    test::flushMessages();
    ASSERT_EQ (dropdown->getTagList().getNumRows(), 1);
    ASSERT_EQ (storedUses (genre), 1);
    auto& popover = *actions().getMiniConfirmation();

    clickRow (0);
    EXPECT_TRUE (popover.isVisible());
    EXPECT_EQ (popover.getText(), "Remove genre from sample?");
    // No must leave the link in the database untouched.
    popover.getNoButton().triggerClick();
    test::flushMessages();
    EXPECT_EQ (storedUses (genre), 1);

    // Sets the list's content explicitly, so row 0 is certain to be the genre tag for the second
    // click.
    dropdown->getTagList().setSampleTags ({ genre });
    clickRow (0);
    popover.getYesButton().triggerClick();
    test::flushMessages();
    EXPECT_EQ (storedUses (genre), 0);
    EXPECT_EQ (dropdown->getTagList().getNumRows(), 0);

    EXPECT_EQ (TagsDropdown::questionFor (TagNode::standardTag), "Remove tag from sample?");
    EXPECT_EQ (TagsDropdown::questionFor (TagNode::labelTag), "Remove label from sample?");
    // Key tags have no removal question, so the text is empty.
    EXPECT_EQ (TagsDropdown::questionFor (TagNode::keyTag), "");
}

TEST_F (SampleTags, TheReArmAfterThePopupClosesOutlivesNoDropdown)
{
    // The release opens the popup, and a second one is not allowed until the delayed re-arm has
    // run.
    test::releaseMouse (*dropdown, { 5, 5 });
    EXPECT_FALSE (dropdown->isPopupAllowed());
    juce::PopupMenu::dismissAllActiveMenus();
    test::flushMessages();
    // Destroys the dropdown while that re-arm is still pending.
    dropdown.reset();
    // The delayed re-arm finds the dropdown gone and does nothing.
    const auto until = juce::Time::getMillisecondCounter() + 400;
    // Keeps the message loop running for 400 milliseconds, so that the pending callback is
    // delivered after the dropdown has gone.
    EXPECT_TRUE (test::runMessageLoopUntil ([until]
                                            { return juce::Time::getMillisecondCounter() > until; }));
}

} // namespace vexa
