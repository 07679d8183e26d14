/*
 * Tests the dialogs for missing library folders and a missing download folder, from the size of
 * their contents to the effect of their buttons on the library and on waiting downloads. The
 * contents are shown in the editor's one Modals box, so a test checks the box's title or content
 * as well as its visibility. Clicks are delivered through the message loop, which is why flushes
 * or waits follow them. Folders are deleted and settings changed before the step that looks at
 * them, as the dialogs come up in response to what is found then.
 */
#include "ui/support/EditorFixture.h"

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Modals.h"
#include "controller/DownloadFolderDialogs.h"
#include "controller/DownloadLocation.h"
#include "controller/LifecycleActions.h"
#include "ui/editor/EditorLibraryDialogs.h"
#include "ui/editor/LocateDownloadFolderContent.h"
#include "ui/editor/LocateLibraryContent.h"
#include "state/SettingsState.h"

#include <optional>

namespace vexa
{

namespace
{
    // Measures the line with the font instead of fixing a number, so the expected sizes follow the
    // font's real metrics. The width of 480 is the content's 500 less a margin of 10 on both
    // sides, and the height is rounded up to whole pixels.
    int oneLineHeight()
    {
        juce::SharedResourcePointer<EmbeddedFonts> fonts;
        juce::AttributedString text;
        text.append ("One line", fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
        text.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (text, 480.0f);
        return (int) std::ceil (layout.getHeight());
    }
} // namespace

TEST (MissingFolderDialogs, ContentSizesToItsMessageWithTheButtonRowFlushRight)
{
    const auto h = oneLineHeight();

    LocateLibraryContent library (nullptr);
    library.setMessage ("One line");
    EXPECT_EQ (library.getBounds(), juce::Rectangle<int> (0, 0, 500, h + 90));
    auto& row = library.getButtons();
    EXPECT_EQ (row.getRight(), 500);
    EXPECT_EQ (row.getY(), h + 50);
    // The label keeps a fixed height of 130 whatever the message; it is the content around it that
    // follows the text.
    EXPECT_EQ (library.getMessageLabel().getBounds(), juce::Rectangle<int> (10, 10, 480, 130));

    // Remove, Ignore, Locate from left to right, 10 apart.
    EXPECT_TRUE (row.removeButton.isVisible());
    EXPECT_EQ (row.removeButton.getX(), 0);
    EXPECT_EQ (row.ignoreButton.getX(), row.removeButton.getRight() + 10);
    EXPECT_EQ (row.locateButton.getX(), row.ignoreButton.getRight() + 10);
    EXPECT_EQ (row.getWidth(), row.locateButton.getRight());

    LocateDownloadFolderContent download (nullptr);
    download.setMessage ("");
    // An empty message adds no height, so just the fixed 90 remains.
    EXPECT_EQ (download.getBounds(), juce::Rectangle<int> (0, 0, 500, 90));
    auto& shortRow = download.getButtons();
    // The download content uses the same kind of row, but its Remove button is not added to it.
    // Ignore then starts at 10, where the full row has Remove at 0.
    EXPECT_EQ (shortRow.removeButton.getParentComponent(), nullptr);
    EXPECT_EQ (shortRow.ignoreButton.getX(), 10);
    EXPECT_EQ (shortRow.locateButton.getX(), shortRow.ignoreButton.getRight() + 10);
    EXPECT_EQ (shortRow.getWidth(), shortRow.locateButton.getRight());

    // Unset callbacks do nothing.
    library.getButtons().ignoreButton.triggerClick();
    download.getButtons().locateButton.triggerClick();
    // The clicks are posted as messages, so they have to be delivered while both contents still
    // exist or the unset callbacks would not be tried.
    test::flushMessages();
}

struct MissingLibraryDialog : test::EditorFixture
{
    // Set in the constructor so that it already holds when the fixture's SetUp runs.
    MissingLibraryDialog() { keepLibrariesMissing = false; }

    juce::File drums() { return folder.get().getChildFile ("Drums"); }
    juce::File synths() { return folder.get().getChildFile ("Synths"); }

    Modals& box() { return *dynamic_cast<Modals*> (editor->getServices().modals); }

    // Opens the editor on a library whose given folders went, and waits for
    // the start-up's missing-library dialog.
    LocateLibraryContent& openWithMissing (const juce::Array<juce::File>& gone)
    {
        // The folders have to be gone before the editor opens, because the start-up is what looks
        // for them.
        for (const auto& f : gone)
            f.deleteRecursively();

        openEditor (false);
        LocateLibraryContent* content = nullptr;
        // The condition is run again and again and also acts: while the update notice holds the
        // box, it clicks that notice away so that the missing-library dialog can follow.
        EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                                {
            // On a busy machine the analysis of the other files may not have
            // ended yet: the start-up then says so first, with its one button.
            if (box().isVisible() && box().getTitleText() == LifecycleActions::libraryUpdateTitle)
                for (auto* child : box().getChildren())
                    if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
                    {
                        button->triggerClick();
                        // One click per pass is enough; the next pass looks at the box again.
                        break;
                    }

            // Read anew in each pass, since it stays null until the dialog has been made.
            // Comparing it with the box's content makes sure the visible box is this dialog and
            // not the update notice.
            content = editor->getLibraryDialogs().getLocateLibraryWindow().getContent();
            return content != nullptr && box().isVisible() && box().getContent() == content; },
                                                test::generousWaitMs));
        return *content;
    }
};

TEST_F (MissingLibraryDialog, IgnoreKeepsEveryMissingLibraryAndRemoveTakesThemOut)
{
    for (const bool ignore : { true, false })
    {
        SCOPED_TRACE (ignore ? "Ignore" : "Remove");
        if (! ignore)
        {
            // Removing needs the libraries and folders that the first round used up, so the
            // fixture is rebuilt by hand. The pair keeps the calls balanced with the SetUp before
            // the test body and the TearDown after it.
            TearDown();
            SetUp();
        }

        // Two missing folders lead to the plural title and to one message that joins both names.
        auto& content = openWithMissing ({ drums(), synths() });
        EXPECT_EQ (box().getTitleText(), "Missing Libraries");
        EXPECT_TRUE (content.getMessageLabel().getText().startsWith ("Multiple library sources are missing"));
        EXPECT_TRUE (content.getMessageLabel().getText().contains ("Drums, Synths"));

        if (ignore)
            content.getButtons().ignoreButton.triggerClick();
        else
            content.getButtons().removeButton.triggerClick();
        EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                                { return ! box().isVisible(); }));

        // Ids 1 and 2 belong to the two deleted folders. Ignore leaves the sources in place and
        // marks them, while Remove takes them out of the library.
        for (const int id : { 1, 2 })
        {
            if (ignore)
                EXPECT_TRUE (library->isKeepMissing (id)) << id;
            else
                EXPECT_EQ (library->getSource (id), nullptr) << id;
        }
        EXPECT_NE (library->getSource (3), nullptr) << "the store pack is not a local library";
        closeEditor();
    }
}

TEST_F (MissingLibraryDialog, LocatePointsTheOneMissingLibraryAtTheChosenFolder)
{
    const auto moved = folder.get().getChildFile ("Moved Drums");
    ASSERT_TRUE (moved.createDirectory());
    // This also succeeds when the folder already exists. It makes sure that Drums alone is
    // missing, so the singular wording appears.
    ASSERT_TRUE (synths().createDirectory());
    auto& content = openWithMissing ({ drums() });
    EXPECT_EQ (box().getTitleText(), "Missing Library");
    EXPECT_TRUE (content.getMessageLabel().getText().startsWith ("A library source is missing. Its files will not be available :\n\nDrums"));

    // Starts as true so that the later check for false also proves that the chooser was called.
    bool several = true;
    // Has to be in place before the click, as it answers for the file dialog that Locate would
    // otherwise open.
    editor->getLibraryDialogs().setChooser ([&] (const juce::String&, const juce::File&, bool manyAtOnce)
                                            {
        several = manyAtOnce;
        return juce::Array<juce::File> { moved }; });
    content.getButtons().locateButton.triggerClick();

    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return library->getSource (1)->getRoot() == moved; }));
    EXPECT_FALSE (several);
    // A library that was located is no longer missing, so it must not carry the mark that Ignore
    // sets.
    EXPECT_FALSE (library->isKeepMissing (1));
}

struct DownloadFolderDialog : test::EditorFixture
{
    Modals& box() { return *dynamic_cast<Modals*> (editor->getServices().modals); }

    // The process-wide setting is put back after the test.
    void setDownloadFolder (const juce::File& downloads)
    {
        // Just the first call saves the path. A second call in the same test would otherwise save
        // the test's own folder and put that back at the end.
        if (! savedPath.has_value())
            savedPath = settings->contentDownloadPath.get();
        settings->contentDownloadPath = downloads.getFullPathName();
    }

    void TearDown() override
    {
        // The fixture is taken down first, so the test's path stays in force until that is done.
        EditorFixture::TearDown();
        if (savedPath.has_value())
            settings->contentDownloadPath = *savedPath;
    }

    // A shared resource pointer gives the one instance that is shared across the process, so a
    // change here is seen outside this test.
    juce::SharedResourcePointer<SettingsState> settings;
    // Without a value the setting was not touched. An optional is needed because an empty path is
    // a value to restore too.
    std::optional<juce::String> savedPath;
};

TEST_F (DownloadFolderDialog, ALocateThatIsRefusedKeepsTheDialogOpen)
{
    openEditor();
    // The box gets a pointer to this local object, so the dialog has to be closed before the test
    // ends; the accepted Locate below does that.
    LocateDownloadFolderContent content (&actions());
    content.setMessage ("The Vexa content download folder is missing.:\n\n/gone");
    box().showComponent ("Missing Download Folder", &content, Modals::warningIconFlag, 540, 195);

    bool accept = false;
    int asked = 0;
    // The returned value decides whether the box closes. Since accept is captured by reference,
    // changing it later turns the same callback from refusing to accepting.
    content.onLocate = [&]
    {
        ++asked;
        return accept;
    };
    content.getButtons().locateButton.triggerClick();
    test::flushMessages();
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (box().isVisible());

    accept = true;
    content.getButtons().locateButton.triggerClick();
    test::flushMessages();
    // A count of two shows that the refused click left the callback in place for another try.
    EXPECT_EQ (asked, 2);
    EXPECT_FALSE (box().isVisible());
}

TEST_F (DownloadFolderDialog, IgnoreClosesTheMissingFolderBoxAndDropsThePendingDownload)
{
    openEditor();
    // This folder is not created until later, so the path in the setting points at nothing.
    const auto gone = folder.get().getChildFile ("Gone Downloads");
    setDownloadFolder (gone);
    dataService->appMeta().set (DownloadLocation::askKey, "1");

    // The download waits behind the dialog; the token tells whether anything still holds it.
    int started = 0;
    // The callback below holds a copy of this pointer, so the use count stays above 1 as long as
    // the callback, or a copy of it, exists.
    auto token = std::make_shared<int> (0);
    actions().getDownloadLocation().ensureDownloadLocation ([&started, token]
                                                            { ++started; });
    auto* content = editor->getLibraryDialogs().getLocateDownloadFolderWindow().getContent();
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (box().isVisible());
    EXPECT_EQ (box().getContent(), content);
    EXPECT_EQ (box().getTitleText(), "Missing Download Folder");
    EXPECT_TRUE (content->getMessageLabel().getText().contains (gone.getFullPathName()));
    // Checked as more than 1 and not as exactly 2, because the callback may itself have been
    // copied on its way.
    EXPECT_GT (token.use_count(), 1);

    content->getButtons().ignoreButton.triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return ! box().isVisible(); }));
    EXPECT_EQ (started, 0);
    // With the test's own pointer as the last one, the callback has been destroyed and cannot
    // start later.
    EXPECT_EQ (token.use_count(), 1) << "the ignored download is still held";

    // The folder back: the next download starts at once, alone.
    ASSERT_TRUE (gone.createDirectory());
    // Adding 10 tells the two downloads apart: 10 means this one ran alone, while 11 would mean
    // that the ignored one ran as well.
    actions().getDownloadLocation().ensureDownloadLocation ([&started]
                                                            { started += 10; });
    test::flushMessages();
    EXPECT_EQ (started, 10);
    EXPECT_FALSE (box().isVisible());
}

} // namespace vexa

namespace vexa
{

TEST_F (DownloadFolderDialog, TheQuestionAndTheMissingFolderShowInTheEditorsBox)
{
    openEditor();
    auto& dialogs = editor->getLibraryDialogs();
    DownloadFolderDialogs& lent = *editor->getServices().downloadFolderDialogs;
    // The cast brings both sides to the same base type, so the addresses compare equal when the
    // service and the editor's dialogs are one object.
    ASSERT_EQ (&lent, static_cast<DownloadFolderDialogs*> (&dialogs));

    // The first-time question: Choose... refused shows the red line; OK answers true.
    int answers = 0;
    // A true answer adds 1 and a false one adds 100, so a total of 1 means a single true answer.
    // Two true answers would give 2, and a false one at least 100.
    lent.askForDownloadLocation ([]
                                 { return true; },
                                 [&] (bool ok)
                                 { answers += ok ? 1 : 100; });
    auto& question = dialogs.getDownloadLocationQuestion();
    EXPECT_TRUE (box().isVisible());
    EXPECT_EQ (box().getTitleText(), "Please choose your download location.");
    EXPECT_EQ (box().getContent(), &question);
    question.getChooseButton().triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return question.isLocationInvalid(); }));
    // OK is pressed while the red line is showing, and the question still answers true.
    box().getOkButton().triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return answers == 1; }));

    // The missing folder: a refused Locate keeps it open with a new message, a good one closes it.
    bool good = false;
    // The callback changes the message while the click is being handled and then returns false.
    // The new text has to survive that refusal.
    lent.showMissingDownloadFolder ("The Vexa content download folder is missing.", [&]
                                    {
                                        if (! good)
                                            lent.setMissingDownloadFolderMessage ("refused");
                                        return good; });
    auto* content = dialogs.getLocateDownloadFolderWindow().getContent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (box().getTitleText(), "Missing Download Folder");
    content->getButtons().locateButton.triggerClick();
    test::flushMessages();
    EXPECT_TRUE (box().isVisible());
    EXPECT_EQ (content->getMessageLabel().getText(), "refused");
    good = true;
    content->getButtons().locateButton.triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return ! box().isVisible(); }));
    // The callbacks refer to locals of this test, so the editor is closed while those still exist.
    closeEditor();
}

} // namespace vexa
