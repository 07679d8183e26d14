/*
 * Exercises the tags page of the side panel: the A to Z lists of tags, genres and labels, the tabs
 * that switch between them, the in-place box that creates tags, and the Create Tag command. Tags
 * are made through the tag actions or typed into the box, and after a flush the tests read the
 * list's sections and rows, the search filter, the stored layout and the database file. The lists
 * are rebuilt on a structure change, while count changes arrive by a lighter change message that
 * can still bring in a new row. The last tests deal with painting, at widths close to zero and
 * when nothing visible has changed.
 */
#include "ui/support/EditorFixture.h"

#include "controller/SampleSelectionActions.h"
#include "controller/SearchActions.h"
#include "controller/TagActions.h"
#include "state/SearchFilterState.h"
#include "state/TagsModel.h"
#include "ui/browser/RightPanelView.h"
#include "ui/editor/EditorDialogs.h"
#include "ui/sidepanel/LeftPanelView.h"
#include "ui/sidepanel/TagViewSelector.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/PaintCounter.h"

namespace vexa
{
namespace
{
    using Section = TagsAtoZView::TagSectionComponent;

    struct TagsPage : test::EditorFixture
    {
        // The tags model is shared across the process, so tests that alter its counts by hand put
        // them back.
        juce::SharedResourcePointer<TagsModel> tags;

        static LeftPanelView& panelOf (VexaWaveEditor& window)
        {
            for (auto* child : window.getChildren())
                if (auto* panel = dynamic_cast<LeftPanelView*> (child))
                    return *panel;
            throw std::runtime_error ("no side panel");
        }

        // Looked up from the editor on each call, so an editor must be open before it is used.
        TagViewSelector& page()
        {
            return *dynamic_cast<TagViewSelector*> (
                panelOf (*editor).getContent().getPage (LeftPanelContentSelector::tagsPage));
        }

        TagActions& tagActions() { return actions().getTagActions(); }

        // A renderer that counts the rectangles given to it with a negative size.
        struct NegativeSizeCounter : juce::LowLevelGraphicsSoftwareRenderer
        {
            using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
            // Totals both fillRect overloads, for whole and for fractional coordinates.
            int negative = 0;
            void fillRect (const juce::Rectangle<int>& r, bool replace) override
            {
                // Counts first and then passes the rectangle on unchanged, so the painting itself
                // goes on as usual.
                negative += r.getWidth() < 0 || r.getHeight() < 0 ? 1 : 0;
                juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
            }
            void fillRect (const juce::Rectangle<float>& r) override
            {
                negative += r.getWidth() < 0.0f || r.getHeight() < 0.0f ? 1 : 0;
                juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
            }
        };

        std::vector<juce::String> sectionNames (TagsAtoZView& list)
        {
            std::vector<juce::String> names;
            for (auto& section : list.getHolder()->sections)
                names.push_back (section->getName());
            return names;
        }

        // Gives null when no section has that name; several tests use this to show that a heading
        // is missing.
        Section* sectionNamed (TagsAtoZView& list, const juce::String& name)
        {
            for (auto& section : list.getHolder()->sections)
                if (section->getName() == name)
                    return section.get();
            return nullptr;
        }

        // The first listed tag that samples carry.
        std::pair<Section*, TagsAtoZView::TagItem*> firstTagInUse (TagsAtoZView& list, int skip = 0)
        {
            // The order of the conditions matters: skip goes down only for tags with a count above
            // 0. With skip 1, the first tag in use lowers it to 0 and the second one is returned.
            for (auto& section : list.getHolder()->sections)
                if (! section->isUntaggedSection())
                    for (auto& item : section->getItems())
                        if (item->getTag()->getCount() > 0 && skip-- == 0)
                            return { section.get(), item.get() };
            return { nullptr, nullptr };
        }

        // Returns the count as text. LIKE without wildcards ignores the case of plain letters, so
        // asking for "zorblax" also finds a stored "Zorblax". The name goes straight into the SQL,
        // so it must not contain a quote.
        std::string stored (const juce::String& name)
        {
            return test::queryText (getDatabaseFile(),
                                    "SELECT COUNT(*) FROM tags WHERE name LIKE '" + name.toStdString() + "'");
        }

        void type (const juce::String& text)
        {
            auto& box = page().createButton;
            // Setting the text with notification makes the box check the name as it would after
            // typing, and the flush lets that check finish.
            box.getEditor().setText (text, true);
            test::flushMessages();
        }

        // Hands the key straight to the box as if its text editor had passed it on, and returns
        // whether the box used it. The tests read that answer as well as the editing state.
        bool pressReturn (juce::ModifierKeys mods = {})
        {
            auto& box = page().createButton;
            const auto used = box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, mods, 0), &box.getEditor());
            test::flushMessages();
            return used;
        }
    };
} // namespace

TEST_F (TagsPage, SectionsFollowTheUpperCasedFirstCharacterInCodePointOrder)
{
    openEditor();
    // The names mix cases and put a digit and a dash in first place, so both the upper-casing of
    // headings and their order are covered.
    for (const char* name : { "apple", "Avocado", "1984", "-dash", "x", "zebra" })
        ASSERT_NE (tagActions().createUserTag (name, TagNode::standardTag, false, false, false), nullptr) << name;
    ASSERT_NE (tagActions().createUserTag (juce::String (juce::CharPointer_UTF8 ("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d")),
                                           TagNode::standardTag, false, false, false),
               nullptr);
    // The first character takes four UTF-8 bytes, so its heading must be the whole character and
    // not a part of it.
    const auto emoji = juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5 loop"));
    // A very long name must still end up under its one-letter heading.
    const auto longName = juce::String::repeatedString ("q", 500);
    for (const auto& name : { emoji, longName })
        ASSERT_NE (tagActions().createUserTag (name, TagNode::standardTag, false, false, false), nullptr);
    ASSERT_NE (tagActions().createUserTag ("Moody", TagNode::genreTag, false, false, false), nullptr);
    test::flushMessages();

    auto& list = page().tagList;
    const auto names = sectionNames (list);
    EXPECT_TRUE (list.getHasSections());
    // Code-point order: "-" before digits before letters, right-to-left last.
    std::vector<juce::String> letters;
    // The Untagged section is left out because it stands at the end whatever its name would sort
    // as.
    for (auto& n : names)
        if (n != TagNode::untaggedName)
            letters.push_back (n);
    // Indexing a juce::String gives a full code point, so this compares headings in the order the
    // test expects.
    EXPECT_TRUE (std::is_sorted (letters.begin(), letters.end(),
                                 [] (const juce::String& a, const juce::String& b)
                                 { return a[0] < b[0]; }));
    EXPECT_EQ (names.back(), TagNode::untaggedName); // the generated library has untagged samples
    for (const char* key : { "-", "1", "A", "Q", "X", "Z" })
        EXPECT_NE (sectionNamed (list, key), nullptr) << key;
    EXPECT_NE (sectionNamed (list, juce::String::charToString (emoji[0])), nullptr);
    EXPECT_EQ (sectionNamed (list, "M"), nullptr); // genres are not listed with tags

    auto* a = sectionNamed (list, "A");
    ASSERT_NE (a, nullptr);
    std::vector<juce::String> inA;
    for (auto& item : a->getItems())
        inA.push_back (item->getTag()->getName());
    const auto apple = std::find (inA.begin(), inA.end(), "apple");
    const auto avocado = std::find (inA.begin(), inA.end(), "Avocado");
    ASSERT_NE (apple, inA.end());
    ASSERT_NE (avocado, inA.end());
    // Within a section case is ignored: by code point "Avocado" would come first, since a capital
    // A sorts before a small one.
    EXPECT_LT (apple, avocado);

    // A user tag without samples is listed with its star.
    for (auto& item : a->getItems())
    {
        if (item->getTag()->getName() == "apple")
        {
            // The number is how many samples carry the tag, and the star marks it as made by the
            // user.
            EXPECT_EQ (item->getText(), "apple (0)*");
        }
    }

    // The genre list has its own section and no Untagged one.
    auto& genres = page().genreList;
    EXPECT_NE (sectionNamed (genres, "M"), nullptr);
    EXPECT_EQ (sectionNamed (genres, TagNode::untaggedName), nullptr);
    EXPECT_EQ (genres.getEmptyText(), "There are currently no Genre tags associated with your samples.");
}

TEST_F (TagsPage, HeadingsOpenAndCloseAndCtrlOpensOrClosesEveryLetterButUntagged)
{
    openEditor();
    for (const char* name : { "apple", "banana" })
        tagActions().createUserTag (name, TagNode::standardTag, false, false, false);
    test::flushMessages();
    auto& list = page().tagList;
    auto* a = sectionNamed (list, "A");
    ASSERT_NE (a, nullptr);
    ASSERT_TRUE (a->isOpen());
    // Measured while open, to be compared with the collapsed height below.
    const auto openHeight = a->getHeight();

    // Ten pixels down lies inside the heading, which is the part that reacts to clicks.
    test::releaseMouse (*a, { 50, 10 });
    EXPECT_FALSE (a->isOpen());
    // The layout stores the open sections as a string of their letters. Closing removes the
    // letter, and reopening adds it at the end.
    EXPECT_FALSE (layout().openAtoZTags.get().containsChar ('A'));
    // A closed section keeps a fixed height of 43, however many tags it holds.
    EXPECT_EQ (a->getHeight(), 26 + 17);
    EXPECT_LT (a->getHeight(), openHeight);
    test::releaseMouse (*a, { 50, 10 });
    EXPECT_TRUE (a->isOpen());
    EXPECT_TRUE (layout().openAtoZTags.get().endsWith ("A"));

    // A click below the heading does not toggle.
    test::releaseMouse (*a, { 50, 40 });
    EXPECT_TRUE (a->isOpen());

    auto* untagged = sectionNamed (list, TagNode::untaggedName);
    ASSERT_NE (untagged, nullptr);
    const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // Section A is open, so a ctrl click on it closes all the letters; the clicked section decides
    // the direction. Untagged alone stays open.
    test::releaseMouse (*a, { 50, 10 }, ctrlLeft);
    test::flushMessages();
    for (auto& section : list.getHolder()->sections)
        EXPECT_EQ (section->isOpen(), section->isUntaggedSection()) << section->getName();
    EXPECT_FALSE (layout().openAtoZTags.get().containsAnyOf ("AB"));
    // The dash stays in the stored string when the letters are removed from it.
    EXPECT_TRUE (layout().openAtoZTags.get().containsChar ('-'));

    // B is closed at this point, so the same gesture now opens everything.
    test::releaseMouse (*sectionNamed (list, "B"), { 50, 10 }, ctrlLeft);
    test::flushMessages();
    for (auto& section : list.getHolder()->sections)
        EXPECT_TRUE (section->isOpen()) << section->getName();

    // The Untagged section ignores clicks.
    test::releaseMouse (*untagged, { 50, 10 });
    EXPECT_TRUE (untagged->isOpen());

    // Rebuilding keeps what the layout remembers.
    test::releaseMouse (*sectionNamed (list, "B"), { 50, 10 });
    tags->sendTreeStructureChanged();
    test::flushMessages();
    // The sections are looked up again by name, because pointers taken before the rebuild may no
    // longer be valid.
    EXPECT_FALSE (sectionNamed (list, "B")->isOpen());
    EXPECT_TRUE (sectionNamed (list, "A")->isOpen());
}

TEST_F (TagsPage, ARowClickTogglesTheTagInTheSearchAndCtrlReplacesTheSearch)
{
    openEditor();
    auto& list = page().tagList;
    // Two user tags put on the first sample through the tag actions.
    actions().getSampleSelection().selectRow (0);
    test::flushMessages();
    // Both tags have to be carried by a sample, since a click on a tag with a count of 0 does not
    // filter.
    for (const char* name : { "Qwerk", "Qwimble" })
        tagActions().addTagToSelectedItem (tagActions().createUserTag (name, TagNode::standardTag, false, false, false));
    test::flushMessages();
    // Makes sure that both links reached the database before the rows are used.
    EXPECT_EQ (test::queryText (getDatabaseFile(), "SELECT COUNT(*) FROM file_tags JOIN tags ON tags.id = file_tags.tag_id "
                                                   "WHERE tags.name LIKE 'Qw%'"),
               "2");
    // Picks two different rows with a count above 0: the first one found, and then the one after
    // it.
    auto [section, item] = firstTagInUse (list);
    auto [otherSection, other] = firstTagInUse (list, 1);
    ASSERT_NE (item, nullptr);
    ASSERT_NE (other, nullptr);
    auto& filter = *actions().getModel().getSearchFilterState();

    // A plain click adds the tag to the search, and the row's tooltip changes to offer its
    // removal.
    test::releaseMouseOver (*section, *item, { 40, 10 });
    test::flushMessages();
    EXPECT_TRUE (filter.containsTag (item->getTag()));
    EXPECT_EQ (item->getTooltip(), "Click to remove from sample list filter");

    const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // With ctrl held, the clicked tag replaces the search, so the first tag has to drop out.
    test::releaseMouseOver (*otherSection, *other, { 40, 10 }, ctrlLeft);
    test::flushMessages();
    EXPECT_TRUE (filter.containsTag (other->getTag()));
    EXPECT_FALSE (filter.containsTag (item->getTag()));

    // A plain click on a tag already in the search takes it out and restores the tooltip.
    test::releaseMouseOver (*otherSection, *other, { 40, 10 });
    test::flushMessages();
    EXPECT_FALSE (filter.containsTag (other->getTag()));
    EXPECT_EQ (other->getTooltip(), "Select tag to filter sample list");

    // A user tag nobody carries is never put into the search.
    tagActions().createUserTag ("Lonely", TagNode::standardTag, false, false, false);
    test::flushMessages();
    for (auto& row : sectionNamed (list, "L")->getItems())
    {
        if (row->getTag()->getName() == "Lonely")
        {
            // The row is listed although its count is 0, but clicking it must leave the filter
            // alone; filtering by it could only give an empty list.
            test::releaseMouseOver (*sectionNamed (list, "L"), *row, { 40, 10 });
            EXPECT_FALSE (filter.containsTag (row->getTag()));
        }
    }
}

TEST_F (TagsPage, TabsSwitchTheListAndTheStoredTypeIsShownFirst)
{
    layout(); // the stored type survives into the editor
    // Stored before the editor opens, since the point is that the page comes up on this type by
    // itself.
    actions().getSearchActions().setTagPanelContent (TagNode::labelTag);
    openEditor();
    auto& p = page();
    EXPECT_TRUE (p.labelButton.isSelected());
    EXPECT_TRUE (p.labelList.isVisible());
    EXPECT_FALSE (p.tagList.isVisible());
    EXPECT_EQ (p.createButton.getTagType(), TagNode::labelTag);

    // Each tab is paired with its list, the type it stores and the width of its create box. Labels
    // come last, so the checks after the loop start with the label list showing.
    const struct
    {
        TagTypeSelector& tab;
        TagsAtoZView& list;
        int type;
        int boxWidth;
    } table[] = { { p.genreButton, p.genreList, TagNode::genreTag, 96 },
                  { p.tagButton, p.tagList, TagNode::standardTag, 77 },
                  { p.labelButton, p.labelList, TagNode::labelTag, 91 } };
    for (const auto& row : table)
    {
        test::releaseMouse (row.tab, { 5, 5 });
        test::flushMessages();
        EXPECT_EQ (static_cast<int> (layout().tagPanelContent.get()), row.type);
        EXPECT_TRUE (row.tab.isSelected());
        EXPECT_TRUE (row.list.isVisible());
        // Only the list of the clicked tab may be visible; the other two must be hidden.
        for (auto* list : { &p.tagList, &p.genreList, &p.labelList })
            EXPECT_EQ (list->isVisible(), list == &row.list);
        EXPECT_EQ (p.createButton.getBoxWidth(), row.boxWidth);
    }

    // Other writers of the stored type do not switch the page.
    layout().tagPanelContent = TagNode::genreTag;
    layout().sendChangeMessage();
    test::flushMessages();
    // The stored type now says genre, yet the labels still show, as the page switches on a click
    // of a tab and not on the layout's message.
    EXPECT_TRUE (p.labelList.isVisible());

    // Clicking the selected tab during an edit ends the edit.
    p.createButton.setEditing (true);
    // This tab is already selected, so there is nothing to switch; the click only closes the box.
    test::releaseMouse (p.labelButton, { 5, 5 });
    test::flushMessages();
    EXPECT_FALSE (p.createButton.isEditing());
    EXPECT_TRUE (p.labelButton.isSelected());

    EXPECT_EQ (p.tagButton.getBounds(), juce::Rectangle<int> (22, 8, 80, 19));
    EXPECT_EQ (p.tagList.getBounds().getY(), 47);
    // The box is tied to the bottom of the page: it starts 33 pixels above the edge and is 24
    // high, which leaves 9 below it.
    EXPECT_EQ (p.createButton.getBounds(), juce::Rectangle<int> (10, p.getHeight() - 33, p.getWidth() - 20, 24));
}

TEST_F (TagsPage, TheInPlaceBoxCreatesPromotesAndRefusesTakenNames)
{
    openEditor();
    auto& box = page().createButton;
    // A click on the closed box turns it into a text field.
    test::releaseMouse (box, { 20, 10 });
    ASSERT_TRUE (box.isEditing());

    // A new name: Return creates it, the list scrolls to it.
    type ("  Zorblax ");
    EXPECT_TRUE (box.isNameValid());
    EXPECT_FALSE (box.getDuplicateLabel().isVisible());
    EXPECT_TRUE (pressReturn());
    EXPECT_FALSE (box.isEditing());
    // The tag is stored without the spaces typed around it, since the query would not match a name
    // that still had them.
    EXPECT_EQ (stored ("Zorblax"), "1");
    EXPECT_EQ (actions().getModel().getLastCreatedTag(), nullptr); // taken by the list
    EXPECT_NE (sectionNamed (page().tagList, "Z"), nullptr);

    // A taken name keeps the box open with its warning and makes nothing.
    box.setEditing (true);
    type ("zorblax");
    // The check for taken names ignores case, so "zorblax" collides with "Zorblax".
    EXPECT_FALSE (box.isNameValid());
    EXPECT_TRUE (box.getDuplicateLabel().isVisible());
    EXPECT_EQ (box.getDuplicateLabel().getText(), "*duplicate tag");
    // Return is not used up here and the box stays open, so the name can still be corrected.
    EXPECT_FALSE (pressReturn());
    EXPECT_TRUE (box.isEditing());
    EXPECT_EQ (stored ("zorblax"), "1");

    // A blank name ends the edit without creating.
    type ("   ");
    // A blank name counts as invalid and shows the same warning as a taken one, but Return then
    // closes the box instead of keeping it open.
    EXPECT_FALSE (box.isNameValid());
    EXPECT_TRUE (box.getDuplicateLabel().isVisible());
    EXPECT_FALSE (pressReturn());
    EXPECT_FALSE (box.isEditing());

    // An alternative name of a tag is promoted into a tag of its own.
    box.setEditing (true);
    type ("Kik");
    // An alternative name is not a duplicate, so no warning shows, and Return gives the word a tag
    // of its own.
    EXPECT_TRUE (box.isAliasName());
    EXPECT_FALSE (box.getDuplicateLabel().isVisible());
    EXPECT_TRUE (pressReturn());
    EXPECT_EQ (stored ("Kik"), "1");

    // Shift+Return also scans: every sample named with the word carries the new tag.
    box.setEditing (true);
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows it, and the last byte would otherwise read on into that letter.
    const auto word = juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                            "e"));
    type (word);
    ASSERT_TRUE (box.isNameValid());
    EXPECT_TRUE (pressReturn (juce::ModifierKeys::shiftModifier));
    const auto made = tagActions().findTagNamed (word);
    ASSERT_NE (made, nullptr);
    // The count in memory and the links in the database are checked separately, as the scan has to
    // update both.
    EXPECT_GT (made->getCount(), 0);
    EXPECT_NE (test::queryText (getDatabaseFile(), "SELECT COUNT(*) FROM file_tags WHERE tag_id = "
                                                       + std::to_string (made->getId())),
               "0");

    // Escape ends the edit.
    box.setEditing (true);
    // Escape closes the box but is reported as not used, so the return value is false although the
    // edit has ended.
    EXPECT_FALSE (box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &box.getEditor()));
    EXPECT_FALSE (box.isEditing());
}

TEST_F (TagsPage, ANameOfAnotherTypesTagSelectsThatTagInsteadOfMakingASecond)
{
    openEditor();
    // The name already exists as a genre, while the box below creates standard tags.
    ASSERT_NE (tagActions().createUserTag ("Zogdust", TagNode::genreTag, false, false, false), nullptr);
    test::flushMessages();
    auto& box = page().createButton;
    box.setEditing (true);
    type ("zogdust");
    EXPECT_TRUE (box.isNameValid()); // not taken among standard tags
    EXPECT_TRUE (pressReturn());
    // Counts tags of every type, so a second tag under the same name would give 2.
    EXPECT_EQ (test::queryText (getDatabaseFile(), "SELECT COUNT(*) FROM tags WHERE name LIKE 'zogdust'"), "1");
}

TEST_F (TagsPage, CommandsTheTagsPageDoesNotHandleReachTheMultiSelectionAndTheSelectedSample)
{
    openEditor();
    auto& manager = *actions().getCommandManager();
    // A blank entry that getTargetForCommand fills in from the target it finds.
    juce::ApplicationCommandInfo info (0);
    auto& panel = *dynamic_cast<RightPanelView*> (childNamed ("RightPanelView"));
    auto* multiselect = dynamic_cast<juce::ApplicationCommandTarget*> (&panel.getMultiselectView());
    auto* sampleView = dynamic_cast<juce::ApplicationCommandTarget*> (&panel.getSampleView());
    ASSERT_NE (multiselect, nullptr);
    ASSERT_NE (sampleView, nullptr);

    // Add Tag to Selection and Add Tag to Sample, each declared by its own view.
    EXPECT_EQ (manager.getTargetForCommand (45, info), multiselect);
    EXPECT_EQ (manager.getTargetForCommand (15, info), sampleView);
}

TEST_F (TagsPage, CreateTagOpensTheBoxWhileThePageShowsElseTheModalPrompt)
{
    openEditor();
    auto& manager = *actions().getCommandManager();
    juce::ApplicationCommandInfo info (0);
    // Besides finding the target, this call fills info with the name, category and default key
    // that are checked next.
    ASSERT_NE (manager.getTargetForCommand (TagViewSelector::createTagCommand, info), nullptr);
    EXPECT_EQ (info.shortName, "Create Tag");
    EXPECT_EQ (info.categoryName, "Tags");
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress ('n', juce::ModifierKeys::shiftModifier, 0));

    editor->setVisible (true);
    auto& dialogs = *dynamic_cast<EditorDialogs*> (editor->getServices().tagDialogs);
    juce::ApplicationCommandTarget::InvocationInfo byKey (TagViewSelector::createTagCommand);
    byKey.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
    // isShowing needs the editor to be on screen, so the part about the key press is checked only
    // where that is the case.
    if (page().isShowing())
    {
        // From the keyboard, with the page in view, the command opens the box in place and no
        // modal is created.
        EXPECT_TRUE (page().perform (byKey));
        EXPECT_TRUE (page().createButton.isEditing());
        EXPECT_EQ (dialogs.getNewTagContent(), nullptr);
    }

    juce::ApplicationCommandTarget::InvocationInfo byMenu (TagViewSelector::createTagCommand);
    byMenu.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    // From a menu the same command asks in a modal, so the way it was invoked matters as well as
    // which page is showing.
    EXPECT_TRUE (page().perform (byMenu));
    ASSERT_NE (dialogs.getNewTagContent(), nullptr);
}

TEST_F (TagsPage, CreateTagFromAnotherPageAsksInAModalAndRefusesATakenName)
{
    openEditor();
    // Puts the settings page in front, so that the tags page exists but is not showing.
    layout().leftPanelContent = LeftPanelContentSelector::settingsPage;
    test::flushMessages();
    auto& dialogs = *dynamic_cast<EditorDialogs*> (editor->getServices().tagDialogs);
    juce::ApplicationCommandTarget::InvocationInfo byKey (TagViewSelector::createTagCommand);
    byKey.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
    EXPECT_TRUE (page().perform (byKey));
    // The page still handles the key, but as its box could not be seen, the question goes to the
    // modal.
    EXPECT_FALSE (page().createButton.isEditing());
    ASSERT_NE (dialogs.getNewTagContent(), nullptr);
}

} // namespace vexa

namespace vexa
{
TEST_F (TagsPage, ATagThatComesIntoUseOnACountChangeIsListedWithoutAStructureNotice)
{
    openEditor();
    // A dictionary tag no sample carries, under a letter no listed tag starts with.
    TagNode::Ptr unused;
    juce::String letter;
    // Looks for a tag that should be absent from the list now: not made by the user, as those are
    // listed even at a count of 0, and under a letter with no section yet, so that the section
    // itself has to appear.
    for (const auto& tag : tags->getSortedTags())
    {
        // Forms the key as the list forms its headings, from the upper-cased first character.
        const auto key = tag->getName().substring (0, 1).toUpperCase();
        if (tag->getType() == TagNode::standardTag && tag->getId() > 0 && tag->getCount() == 0 && ! tag->isUserTag()
            && key.isNotEmpty() && sectionNamed (page().tagList, key) == nullptr)
        {
            unused = tag;
            letter = key;
            break;
        }
    }
    ASSERT_NE (unused, nullptr);

    tags->addTagCount (unused->getId(), 3);
    // Only the root's change message is sent, not the structure notice, so the list has to notice
    // by itself that a tag has come into use.
    tags->getRoot()->sendChangeMessage();
    test::flushMessages();
    auto* section = sectionNamed (page().tagList, letter);
    ASSERT_NE (section, nullptr);
    // The tag is alone in its new section and shows the new count, without the star of a user tag.
    EXPECT_EQ (section->getItems().front()->getText(), unused->getName() + " (3)");
    // Takes the count back to 0, as the model is shared.
    tags->addTagCount (unused->getId(), -3);
}
// The side panel closing narrows the page to nothing on its way: it never
// hands the renderer a negative size (the framework asserts on one).
TEST_F (TagsPage, NarrowedToNothingItPaintsNoNegativeSize)
{
    openEditor();
    auto& selector = page();
    // These widths are smaller than the margins inside the page, so a size worked out by plain
    // subtraction would go below 0.
    for (const int width : { 3, 1, 0 })
    {
        selector.setSize (width, selector.getHeight());
        // The image is at least one pixel high, since it has to be valid even if the page has no
        // height.
        juce::Image image (juce::Image::ARGB, 8, juce::jmax (1, selector.getHeight()), true);
        NegativeSizeCounter renderer (image);
        juce::Graphics g (renderer);
        // Paints the page and its children at once into the counting renderer, without waiting for
        // a window to ask for it.
        selector.paintEntireComponent (g, true);
        EXPECT_EQ (renderer.negative, 0) << "at width " << width;
    }
}

// Each keystroke's search and result reach the list (the filter, the tags'
// counts, the layout): a change that alters no row's look draws no row
// again, and one that does draws only the rows it alters.
TEST_F (TagsPage, ASearchOrResultChangeDrawsAgainOnlyTheRowsWhoseLookChanged)
{
    openEditor();
    // Areas are only marked for painting and drawn when the component is in a real window.
    test::showOnDesktop (*editor);
    auto& list = page().tagList;
    auto* item = firstTagInUse (list).second;
    ASSERT_NE (item, nullptr);
    // Lies over the whole list and is painted again whenever something beneath it is, so its count
    // tells whether any row was drawn.
    test::PaintCounter onList;
    ASSERT_TRUE (test::coverAndSettle (onList, list, list.getLocalBounds(), *editor)) << "the window was never drawn";
    ASSERT_TRUE (list.isShowing());
    const auto paintNow = [this]
    { test::paintPendingAreas (*editor); };

    auto& filter = *actions().getModel().getSearchFilterState();
    // All three senders notify in turn with nothing actually changed. The messages are
    // synchronous, so the list has handled them before the pending areas are painted.
    for (int i = 0; i < 3; ++i)
    {
        filter.sendSynchronousChangeMessage();
        layout().sendSynchronousChangeMessage();
        tags->getRoot()->sendSynchronousChangeMessage();
        paintNow();
    }
    EXPECT_EQ (onList.paints, 0);

    // A count that changes draws its row again, and that row only.
    test::PaintCounter onRow;
    // A counter placed inside a row tells that row's drawing apart from its neighbour's.
    item->addAndMakeVisible (onRow);
    onRow.setBounds (item->getLocalBounds());
    auto* other = firstTagInUse (list, 1).second;
    ASSERT_NE (other, nullptr);
    test::PaintCounter onOther;
    other->addAndMakeVisible (onOther);
    onOther.setBounds (other->getLocalBounds());
    // Adding the counters asks for painting too, so that is carried out first and the counts are
    // then set to 0.
    paintNow();
    onRow.paints = onOther.paints = 0;
    // One more sample changes the number in the row's text, so this row has to be drawn again
    // while the other one must not be.
    tags->addTagCount (item->getTag()->getId(), 1);
    tags->getRoot()->sendSynchronousChangeMessage();
    paintNow();
    EXPECT_GT (onRow.paints, 0);
    EXPECT_EQ (onOther.paints, 0);
    // Puts the shared count back as it was.
    tags->addTagCount (item->getTag()->getId(), -1);
    // The counters are locals of this test, so they are taken out of their parents before they are
    // destroyed.
    item->removeChildComponent (&onRow);
    other->removeChildComponent (&onOther);
    list.removeChildComponent (&onList);
    editor->removeFromDesktop();
}

} // namespace vexa
