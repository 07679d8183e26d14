#include "controller/PathCheckedFileBrowser.h"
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

} // namespace vexa::test
