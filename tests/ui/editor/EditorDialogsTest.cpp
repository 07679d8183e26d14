/*
 * Opens the editor's dialogs and answers them as a user would, covering the add-tag and new-tag
 * dialogs, tag management, the about box and the key editor. The dialogs appear in one modal box
 * reached through the editor's services; a test has an action or the dialog object show its
 * content there, fills it in, confirms or cancels, and then checks the callback's values, the
 * shared tags or the selected sample. Button clicks and many updates are posted as messages, so
 * the queue is flushed, or the message loop run until a condition holds, before results are read.
 */
#include "ui/support/EditorFixture.h"

#include "controller/SampleSelectionActions.h"
#include "controller/TagActions.h"
#include "controller/WindowCommands.h"
#include "state/SelectedSampleState.h"
#include "state/TagsModel.h"
#include "ui/editor/AboutContent.h"
#include "ui/editor/AskForNewTagComponent.h"
#include "ui/editor/AskForTagComponent.h"
#include "ui/editor/EditorDialogs.h"
#include "ui/editor/KeyMappingEditor.h"
#include "ui/kit/Modals.h"
#include "ui/editor/RestoreTagsContent.h"
#include "ui/sidepanel/AddTagSelector.h"

namespace vexa
{

struct Dialogs : test::EditorFixture
{
    // SharedResourcePointer hands out one instance per type for as long as someone holds it, so
    // this is the same model that other holders of the type see.
    juce::SharedResourcePointer<TagsModel> tags;

    void SetUp() override
    {
        EditorFixture::SetUp();
        // Each test starts from the default keys.
        getDataFolder().getChildFile (VexaWaveEditor::keyMapFileName).deleteFile();
    }

    // The services come from the editor, so this works only while one is open. The cast goes from
    // the lent pointer to the concrete class, whose content getters the tests need.
    EditorDialogs& dialogs() { return *dynamic_cast<EditorDialogs*> (editor->getServices().tagDialogs); }
    Modals& modals() { return *dynamic_cast<Modals*> (editor->getServices().modals); }

    std::vector<int> selectedTagIds()
    {
        std::vector<int> ids;
        for (auto& t : actions().getModel().getSelectedSampleState()->getTags())
            ids.push_back (t->getId());
        return ids;
    }

    bool hasTag (int id)
    {
        const auto ids = selectedTagIds();
        return std::find (ids.begin(), ids.end(), id) != ids.end();
    }

    int countTagsNamed (const juce::String& name)
    {
        int n = 0;
        for (auto& t : tags->getAllTags())
            if (t->getName().equalsIgnoreCase (name))
                ++n;
        return n;
    }

    void selectSample (int row)
    {
        actions().getSampleSelection().selectRow (row);
        test::flushMessages();
        ASSERT_NE (actions().getModel().getSelectedItem(), nullptr);
    }
};

TEST_F (Dialogs, TheEditorLendsItsDialogsAndWindows)
{
    openEditor();
    EXPECT_NE (editor->getServices().tagDialogs, nullptr);
    EXPECT_EQ (editor->getServices().windows, &editor->getWindowPages());
}

TEST_F (Dialogs, TheAddTagDialogShowsTheTypeOnceTheTextCouldBeATagAndAddsWhatWasChosen)
{
    openEditor();
    selectSample (2);
    actions().getTagActions().askForTagToAdd (false);
    auto* content = dialogs().getAddTagContent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (modals().getContent(), content);
    EXPECT_EQ (modals().getTitleText(), "Add tag to sample");
    EXPECT_EQ (content->getBounds().getWidth(), 430);
    EXPECT_EQ (content->getHeight(), 90);
    EXPECT_TRUE (modals().getOkButton().isVisible());
    EXPECT_TRUE (modals().getCancelButton().isVisible());
    EXPECT_FALSE (content->getTypeSelector().isVisible());

    auto& field = dynamic_cast<AddTagSelector&> (content->getPicker());
    // Text that matches no tag would make a new one, so the type can be chosen and the title says
    // new.
    field.setText ("Brand New Thing");
    test::flushMessages();
    EXPECT_TRUE (content->getTypeSelector().isVisible());
    EXPECT_TRUE (content->getTypeSelector().isChoosable());
    EXPECT_EQ (modals().getTitleText(), "Add new tag to sample");

    const auto snare = tags->getTagForKeyword ("snare");
    ASSERT_NE (snare, nullptr);
    // An existing tag brings its own type. The selector shows it but no longer lets it be changed,
    // and the title goes back to its first wording.
    field.chooseTag (snare);
    EXPECT_FALSE (content->getTypeSelector().isChoosable());
    EXPECT_EQ (content->getTypeSelector().getType(), snare->getType());
    EXPECT_EQ (modals().getTitleText(), "Add tag to sample");
    EXPECT_EQ (content->getChosenTag(), snare);
    modals().clickOk();
    test::flushMessages();
    EXPECT_TRUE (hasTag (snare->getId()));
}

// However the dialog goes (closed, or its box given to another dialog), the
// suggestions floated in the overlay go with it.
TEST_F (Dialogs, TheAddTagSuggestionsLeaveTheOverlayWithTheirDialog)
{
    openEditor();
    selectSample (2);

    // The first pass hides the box; the second shows another dialog in it without hiding it first.
    // The list has to be removed either way.
    for (const bool replaced : { false, true })
    {
        actions().getTagActions().askForTagToAdd (false);
        auto* content = dialogs().getAddTagContent();
        ASSERT_NE (content, nullptr);
        auto& field = dynamic_cast<AddTagSelector&> (content->getPicker());
        field.setText ("s");
        test::flushMessages();
        // These two assertions show that the list did appear; without them the final check for no
        // parent would pass even if it had never been shown.
        ASSERT_NE (field.getList().getParentComponent(), nullptr);
        ASSERT_TRUE (field.getList().isVisible());

        if (replaced)
            actions().getTagActions().askForNewTagName();
        else
            modals().hide();
        test::flushMessages();
        EXPECT_EQ (field.getList().getParentComponent(), nullptr) << (replaced ? "replaced" : "hidden");
        modals().hide();
        test::flushMessages();
    }
}

TEST_F (Dialogs, ATypedTagNameIsAddedAnAliasPromotedAndANewNameCreated)
{
    openEditor();
    selectSample (4);
    const auto kick = tags->getTagForKeyword ("kick");
    ASSERT_NE (kick, nullptr);

    // Runs the whole dialog once: text, then type, then Return. The flush between text and type
    // lets the field's reaction to the text finish before the type is set.
    const auto typeAndOk = [this] (const juce::String& text, int type)
    {
        actions().getTagActions().askForTagToAdd (false);
        auto* content = dialogs().getAddTagContent();
        dynamic_cast<AddTagSelector&> (content->getPicker()).setText (text);
        test::flushMessages();
        content->getTypeSelector().setType (type);
        EXPECT_TRUE (modals().keyPressed (juce::KeyPress (juce::KeyPress::returnKey), nullptr));
        test::flushMessages();
    };

    // The name is matched without regard to case, so KICK finds Kick. The genre type chosen here
    // is ignored for a tag that exists, which keeps its standard type.
    typeAndOk ("KICK", TagNode::genreTag);
    EXPECT_TRUE (hasTag (kick->getId()));
    EXPECT_EQ (countTagsNamed ("Kick"), 1) << "the tag itself, not a copy";
    EXPECT_EQ (kick->getType(), TagNode::standardTag);

    // This time the chosen type does count: Kik becomes a tag in its own right, of the genre type,
    // and goes on the sample.
    typeAndOk ("Kik", TagNode::genreTag);
    const auto promoted = actions().getTagActions().findTagNamed ("Kik");
    ASSERT_NE (promoted, nullptr);
    EXPECT_EQ (promoted->getType(), TagNode::genreTag);
    EXPECT_TRUE (hasTag (promoted->getId()));

    typeAndOk ("  Wobble Bass  ", TagNode::labelTag);
    const auto made = actions().getTagActions().findTagNamed ("Wobble Bass");
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getName(), "Wobble Bass");
    EXPECT_EQ (made->getType(), TagNode::labelTag);
    EXPECT_TRUE (hasTag (made->getId()));

    // Escape and a click beside the box cancel; nothing is added.
    const auto before = selectedTagIds();
    actions().getTagActions().askForTagToAdd (false);
    dynamic_cast<AddTagSelector&> (dialogs().getAddTagContent()->getPicker()).setText ("Never Added");
    EXPECT_TRUE (modals().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), nullptr));
    test::flushMessages();
    EXPECT_FALSE (modals().isVisible());
    EXPECT_EQ (actions().getTagActions().findTagNamed ("Never Added"), nullptr);
    EXPECT_EQ (selectedTagIds(), before);
}

TEST_F (Dialogs, TheNewTagDialogHandsOverTheTrimmedNameTypeAndScanChoiceAndIgnoresEscape)
{
    openEditor();
    juce::String name;
    int type = -1;
    bool scan = false, called = false;
    dialogs().showNewTagPrompt ([&] (const juce::String& n, int t, bool s)
                                {
                                    called = true;
                                    name = n;
                                    type = t;
                                    scan = s; });
    auto* content = dialogs().getNewTagContent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (modals().getTitleText(), "Add custom tag to database.");
    EXPECT_EQ (content->getNameEditor().getBounds(), juce::Rectangle<int> (20, 35, 280, 30));
    EXPECT_EQ (content->getTypeSelector().getBounds(), juce::Rectangle<int> (340, 34, 100, 25));
    EXPECT_EQ (content->getScanAndApply().getBounds(), juce::Rectangle<int> (230, 70, 200, 16));
    EXPECT_FALSE (content->getScanAndApply().getToggleState());

    // Unlike the add-tag dialog, this one leaves Escape unhandled: the key press returns false and
    // the box stays.
    EXPECT_FALSE (modals().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), nullptr));
    EXPECT_TRUE (modals().isVisible());

    content->getNameEditor().setText ("  Glassy  ");
    content->getTypeSelector().applyMenuResult (TypeDropdown::labelItem);
    // Set without a notification, so the dialog has to read the box when it is confirmed instead
    // of relying on having heard a click.
    content->getScanAndApply().setToggleState (true, juce::dontSendNotification);
    // No flush follows, so the callback has to run within the key press itself.
    EXPECT_TRUE (modals().keyPressed (juce::KeyPress (juce::KeyPress::returnKey), nullptr));
    ASSERT_TRUE (called);
    EXPECT_EQ (name, "Glassy");
    EXPECT_EQ (type, TagNode::labelTag);
    EXPECT_TRUE (scan);
}

TEST_F (Dialogs, TypeDropdownMenuAnswersAndItsNames)
{
    TypeDropdown dropdown;
    const struct
    {
        // The menu item picked and the type expected afterwards. The rows depend on their order,
        // because one dropdown goes through them all: item 0 stands for a menu closed without a
        // choice and must keep the genre type, 5, set by the row before.
        int item, type;
        const char* name;
    } cases[] = { { TypeDropdown::labelItem, 6, "Label" },
                  { TypeDropdown::genreItem, 5, "Genre" },
                  { 0, 5, "Genre" },
                  { TypeDropdown::tagItem, 0, "Tag" } };
    for (const auto& c : cases)
    {
        dropdown.applyMenuResult (c.item);
        EXPECT_EQ (dropdown.getType(), c.type) << c.item;
        EXPECT_EQ (TypeDropdown::nameOf (dropdown.getType()), c.name);
    }
    EXPECT_EQ (TypeDropdown::nameOf (3), "");
}

TEST_F (Dialogs, TagManagementNeverTicksBothUserOptionsAndNeedsSomethingToDo)
{
    openEditor();
    TagManagementChoice confirmed;
    bool called = false;
    dialogs().showTagManagement ("Tag management", 540, 195,
                                 [&] (const TagManagementChoice& c)
                                 {
                                     called = true;
                                     confirmed = c;
                                 });
    auto& content = *dialogs().getTagManagementContent();
    EXPECT_EQ (modals().getContent(), &content);
    EXPECT_FALSE (modals().getOkButton().isVisible()) << "the content has its own buttons";
    auto& factory = content.getRestoreFactory();
    auto& user = content.getRestoreUser();
    auto& rescan = content.getRescan();
    auto& remove = content.getDeleteUser();
    EXPECT_TRUE (factory.getToggleState() && user.getToggleState() && rescan.getToggleState());
    EXPECT_FALSE (remove.getToggleState());
    EXPECT_EQ (remove.getBounds(), juce::Rectangle<int> (10, 98, 200, 16));
    EXPECT_EQ (content.getOkButton().getRight(), 500);

    // triggerClick only posts the click, so nothing has changed until the queue is flushed.
    // Ticking deletion takes the tick off restoring user tags, and the next click does the
    // reverse, so the two are never on together.
    remove.triggerClick();
    test::flushMessages();

    test::flushMessages();
    EXPECT_TRUE (remove.getToggleState());
    EXPECT_FALSE (user.getToggleState());
    user.triggerClick();
    test::flushMessages();
    EXPECT_TRUE (user.getToggleState());
    EXPECT_FALSE (remove.getToggleState());

    // Only the rescan left: nothing to do.
    user.triggerClick();
    test::flushMessages();
    factory.triggerClick();
    test::flushMessages();
    // The rescan keeps its tick while it is disabled, since on its own it isn't work to confirm.
    // That is why confirmed.rescan is still true at the end though this test never clicks it.
    EXPECT_TRUE (rescan.getToggleState());
    EXPECT_FALSE (content.getOkButton().isEnabled());
    EXPECT_FALSE (rescan.isEnabled());

    remove.triggerClick();
    test::flushMessages();

    test::flushMessages();
    EXPECT_TRUE (content.getOkButton().isEnabled());
    content.getOkButton().triggerClick();
    test::flushMessages();
    ASSERT_TRUE (called);
    EXPECT_FALSE (confirmed.restoreFactory);
    EXPECT_FALSE (confirmed.restoreUser);
    EXPECT_TRUE (confirmed.rescan);
    EXPECT_TRUE (confirmed.deleteUser);

    content.getCancelButton().triggerClick();
    test::flushMessages();

    test::flushMessages();
    EXPECT_FALSE (modals().isVisible());
}

TEST_F (Dialogs, F1ShowsTheAboutBoxWithTheVersionAndCreditsThatLoop)
{
    openEditor();
    EXPECT_TRUE (editor->getCommandManager().getKeyMappings()->keyPressed (juce::KeyPress (juce::KeyPress::F1Key),
                                                                           editor.get()));
    test::flushMessages();
    auto* about = dynamic_cast<AboutContent*> (modals().getContent());
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (modals().getTitleText(), "Vexa Tonalith");
    EXPECT_EQ (about->getVersionLabel().getText(), "1.5.2");
    EXPECT_EQ (about->getBounds().getWidth(), 330);
    EXPECT_EQ (about->getHeight(), 180);
    EXPECT_EQ (about->getScroller().getBounds(), juce::Rectangle<int> (20, 35, 290, 125));
    EXPECT_EQ (about->getOkButton().getY(), 165);

    const auto credits = about->getScroller().getCreditsLabel().getText();
    for (const auto* needed : { "Rubber Band", "License, version 2 or later", "JUCE",
                                "License, version 3", "JSON for Modern C++", "MIT License" })
        EXPECT_TRUE (credits.contains (needed)) << needed;
    EXPECT_TRUE (AboutContent::creditsFor (juce::AudioProcessor::wrapperType_VST3).contains ("VST is a trademark"));
    EXPECT_FALSE (AboutContent::creditsFor (juce::AudioProcessor::wrapperType_LV2).contains ("VST"));

    auto& scroller = about->getScroller();
    // From here the position moves only through the calls below, so the numbers don't depend on
    // how much time passes.
    scroller.stopTimer();
    EXPECT_EQ (scroller.getPosition(), 1.0f);
    // The text's top edge is the scroller's height less the position: 125 - 1 = 124 now, and 125 -
    // 300 = -175 at the end of the loop. The next tick sets the position back to 0, and the one
    // after it to 1, which gives 124 again.
    EXPECT_EQ (scroller.getInner().getY(), 124);
    while (scroller.getPosition() < 300.0f)
        scroller.timerCallback();
    EXPECT_EQ (scroller.getInner().getY(), -175);
    scroller.timerCallback();
    EXPECT_EQ (scroller.getPosition(), 0.0f);
    scroller.timerCallback();
    EXPECT_EQ (scroller.getInner().getY(), 124) << "from the bottom again";

    about->getOkButton().triggerClick();
    test::flushMessages();

    test::flushMessages();
    EXPECT_FALSE (modals().isVisible());
}

TEST_F (Dialogs, TheKeyEditorHidesDebugAndTuningAndIsBuiltAnewForEachWindow)
{
    openEditor();
    actions().getWindowCommands().showKeyMappingEditor();
    auto* keyEditor = dynamic_cast<KeyMappingEditor*> (modals().getContent());
    ASSERT_NE (keyEditor, nullptr);
    EXPECT_EQ (modals().getTitleText(), "Edit keyboard shortcuts");
    EXPECT_EQ (keyEditor->getWidth(), 500);
    EXPECT_EQ (keyEditor->getHeight(), 400);
    ASSERT_NE (keyEditor->getResetButton(), nullptr);
    EXPECT_EQ (keyEditor->getResetButton()->getBounds(), juce::Rectangle<int> (342, 378, 150, 20));
    EXPECT_EQ (keyEditor->getTree()->getBounds(), juce::Rectangle<int> (0, 0, 500, 372));

    // Command 41 is in the Debug category and 43 in Tuning. When all commands of a category are
    // left out, the category itself must be missing from the tree, as checked below.
    for (auto id : { 41, 42, 43 })
        EXPECT_FALSE (keyEditor->shouldCommandBeIncluded (id)) << id;
    EXPECT_TRUE (keyEditor->shouldCommandBeIncluded (25));

    auto* root = keyEditor->getTree()->getRootItem();
    ASSERT_NE (root, nullptr);
    juce::StringArray categories;
    for (int i = 0; i < root->getNumSubItems(); ++i)
        categories.add (root->getSubItem (i)->getUniqueName());
    EXPECT_TRUE (categories.contains ("General_cat"));
    EXPECT_TRUE (categories.contains ("MIDI_cat"));
    EXPECT_FALSE (categories.contains ("Tuning_cat"));
    EXPECT_FALSE (categories.contains ("Debug_cat"));

    // Closed and opened again: the next window gets a key editor of its own mappings.
    closeEditor();
    // The key editor works on the mappings of the closed window's command manager, so it must not
    // outlive that window.
    EXPECT_EQ (actions().getWindowCommands().getKeyMappingEditor(), nullptr);
    openEditor();
    actions().getWindowCommands().showKeyMappingEditor();
    auto* again = dynamic_cast<KeyMappingEditor*> (modals().getContent());
    ASSERT_NE (again, nullptr);
    // Compared by address: equal contents wouldn't show that these are the new window's own
    // mappings.
    EXPECT_EQ (&again->getMappings(), editor->getCommandManager().getKeyMappings());
    // Changing a key while the key editor is open sends it a change message, which the flush
    // delivers while the mappings still exist.
    again->getMappings().removeKeyPress (8, 0);
    test::flushMessages();
}

} // namespace vexa

namespace vexa
{
namespace
{
    // Goes through the tree depth first and appends each descendant of the type, a parent ahead of
    // its own children. The starting component isn't included, and found is added to, not cleared.
    template <typename Type>
    void collect (juce::Component& parent, std::vector<Type*>& found)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* t = dynamic_cast<Type*> (child))
                found.push_back (t);
            collect (*child, found);
        }
    }

    // Matches either the text or the component name, since the key buttons carry their key, such
    // as "ctrl + cursor left", as their name. Gives the first match in tree order, or null.
    juce::Button* childButtonNamed (juce::Component& parent, const juce::String& text)
    {
        std::vector<juce::Button*> buttons;
        collect (parent, buttons);
        for (auto* b : buttons)
            if (b->getButtonText() == text || b->getName() == text)
                return b;
        return nullptr;
    }

    // Runs the message loop until the topmost modal component has this title or the time is up.
    // The title is compared again at the end, because after a timeout found may hold some other
    // modal window; the caller then gets null.
    juce::Component* waitForModal (const juce::String& title)
    {
        juce::Component* found = nullptr;
        test::runMessageLoopUntil (
            [&]
            {
                found = juce::Component::getCurrentlyModalComponent();
                return found != nullptr && found->getName() == title;
            },
            test::generousWaitMs);
        return found != nullptr && found->getName() == title ? found : nullptr;
    }
} // namespace

TEST_F (Dialogs, TheKeyEditorAsksBeforeMovingAKeyAndResetsToTheDefaults)
{
    openEditor();
    actions().getWindowCommands().showKeyMappingEditor();
    auto* keyEditor = dynamic_cast<KeyMappingEditor*> (modals().getContent());
    ASSERT_NE (keyEditor, nullptr);
    auto& keys = keyEditor->getMappings();
    // Tall enough for every row to have its buttons.
    keyEditor->setSize (500, 3000);
    test::flushMessages();

    // Ctrl+Left shows under both commands that share it.
    std::vector<juce::Button*> buttons;
    collect (*keyEditor, buttons);
    EXPECT_EQ (std::count_if (buttons.begin(), buttons.end(), [] (juce::Button* b)
                              { return b->getName() == "ctrl + cursor left"; }),
               2);

    // The add button beside Show Libraries' "L".
    auto* libraries = childButtonNamed (*keyEditor, "L");
    ASSERT_NE (libraries, nullptr);
    juce::Button* add = nullptr;
    // Show Libraries is found by its key, and the add button by its tooltip among that button's
    // siblings, so the new key goes to command 9.
    for (auto* sibling : libraries->getParentComponent()->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (sibling); b != nullptr && b->getTooltip() == "Adds a new key-mapping")
            add = b;
    ASSERT_NE (add, nullptr);
    add->triggerClick();

    auto* entry = waitForModal ("New key-mapping");
    ASSERT_NE (entry, nullptr);
    // T belongs to command 8, so entering it for 9 has to raise the question. Ending the modal
    // state with 1 instead of 0 accepts the entry.
    entry->keyPressed (juce::KeyPress ('t'));
    entry->exitModalState (1);

    auto* question = waitForModal ("Change key-mapping");
    ASSERT_NE (question, nullptr);
    auto* reassign = childButtonNamed (*question, "Re-assign");
    ASSERT_NE (reassign, nullptr);
    EXPECT_NE (childButtonNamed (*question, "Cancel"), nullptr);
    EXPECT_TRUE (keys.containsMapping (8, juce::KeyPress ('t'))) << "nothing moves before the answer";
    reassign->triggerClick();
    // The click is only posted, so the move happens while the loop runs. The key must then be gone
    // from 8: it is moved, not shared, although two commands can hold one key.
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return keys.containsMapping (9, juce::KeyPress ('t')); },
                                            test::generousWaitMs));
    EXPECT_FALSE (keys.containsMapping (8, juce::KeyPress ('t')));

    keyEditor->getResetButton()->triggerClick();
    auto* reset = waitForModal ("Reset to defaults");
    ASSERT_NE (reset, nullptr);
    auto* yes = childButtonNamed (*reset, "Reset");
    ASSERT_NE (yes, nullptr);
    yes->triggerClick();
    // Reset asks first as well. Afterwards T is back on 8, and 9 has lost the key it was given.
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return keys.containsMapping (8, juce::KeyPress ('t')); },
                                            test::generousWaitMs));
    EXPECT_FALSE (keys.containsMapping (9, juce::KeyPress ('t')));
}

} // namespace vexa
