/*
 * Checks that one lock file admits a single holder at a time: a second object on the same path is
 * refused while the first one lives, and succeeds once destroying the first has released it.
 */
#include "engine/InstanceLockFile.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (InstanceLockFileTest, ASecondHolderIsRefusedUntilTheFirstLetsGo)
{
    test::TempFolder folder;
    const auto file = folder / juce::CharPointer_UTF8 ("D\xc3\xa4ta/instance.lock");

    auto first = std::make_unique<InstanceLockFile> (file);
    ASSERT_EQ (first->tryAcquire(), InstanceLockFile::Result::acquired);
    EXPECT_TRUE (first->isHeld());

    InstanceLockFile second (file);
    EXPECT_EQ (second.tryAcquire(), InstanceLockFile::Result::heldElsewhere);
    EXPECT_FALSE (second.isHeld());

    first.reset();
    EXPECT_EQ (second.tryAcquire(), InstanceLockFile::Result::acquired);
}

} // namespace vexa
