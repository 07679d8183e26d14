#include "controller/PathCheckedFileBrowser.h"
#include "controller/PathCheckedFileChooser.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa::test
{

// What a user types into the chooser's path box, then Return: only an
// absolute path moves the browser; other text (the framework would read it
// against the working folder, and a debug build asserts) leaves it and its
// box where they were.
TEST (PathCheckedFileBrowser, OnlyAnAbsolutePathTypedIntoThePathBoxMovesTheBrowser)
{
    TempFolder folder;
    const auto start = folder / "start";
    const auto other = folder / "other";
    ASSERT_TRUE (start.createDirectory());
    ASSERT_TRUE (other.createDirectory());

    struct Case
    {
        juce::String typed;
        juce::File expectedRoot;
    };

    const Case cases[] = {
        { "qz7 k2", start },
        { "other", start },
        { "../other", start },
        { "  \"other\"  ", start },
        { other.getFullPathName(), other },
        { other.getChildFile ("missing/deeper").getFullPathName(), other },
    };

    for (const auto& c : cases)
    {
        PathCheckedFileBrowser browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                        start, nullptr, nullptr);
        auto* pathBox = browser.getPathBox();
        ASSERT_NE (pathBox, nullptr);

        pathBox->setText (c.typed, juce::sendNotificationSync);

        EXPECT_EQ (browser.getRoot().getFullPathName(), c.expectedRoot.getFullPathName()) << "typed: " << c.typed;
        EXPECT_EQ (pathBox->getText(), c.expectedRoot.getFullPathName()) << "typed: " << c.typed;
    }
}

// A folder typed (or pasted) into the file box of the chooser that picks
// several libraries, then Return and Return again, is the folder chosen;
// picking several in the list still chooses those.
TEST (PathCheckedFileBrowser, AFolderTypedIntoTheFileBoxIsChosenWithReturn)
{
    TempFolder folder;
    const auto start = folder / "start";
    const auto deep = (folder / "a").getChildFile ("b/c/d/Deep Kits");
    ASSERT_TRUE (start.createDirectory());
    ASSERT_TRUE (deep.createDirectory());
    ASSERT_TRUE (start.getChildFile ("One").createDirectory());
    ASSERT_TRUE (start.getChildFile ("Two").createDirectory());

    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                       | juce::FileBrowserComponent::canSelectMultipleItems;
    PathCheckedFileChooser chooser ("Choose a directory", start, {}, flags);
    juce::Array<juce::File> chosen;
    int answers = 0;
    chooser.launchAsync ([&] (const juce::Array<juce::File>& files)
                         {
                             chosen = files;
                             ++answers; });
    auto* browser = chooser.getBrowser();
    ASSERT_NE (browser, nullptr);
    auto* box = browser->getFileBox();
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (box->isReadOnly());
    EXPECT_EQ (box->getExplicitFocusOrder(), 1) << "typing as it opens goes into the box";

    box->setText (deep.getFullPathName(), true);
    box->onReturnKey();
    EXPECT_EQ (browser->getRoot(), deep);
    EXPECT_EQ (answers, 0);
    box->onReturnKey();
    flushMessages();
    ASSERT_EQ (answers, 1);
    ASSERT_EQ (chosen.size(), 1);
    EXPECT_EQ (chosen.getFirst(), deep);
}

} // namespace vexa::test
