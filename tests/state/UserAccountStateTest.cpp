/*
 * Checks what the account wrapper reads from an empty node, and that reset() returns it to that
 * condition.
 */
#include "state/UserAccountState.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (UserAccountState, AFreshNodeRemembersAndAResetForgetsTheUserAndAnyOldPassword)
{
    juce::UndoManager undoManager;
    juce::ValueTree node (UserAccountState::Ids::USER_ACCOUNT);
    UserAccountState account (node, &undoManager);

    EXPECT_TRUE (account.username.get().isEmpty());
    EXPECT_TRUE (account.password.get().isEmpty());
    EXPECT_TRUE (account.rememberMe.get());

    node.setProperty (UserAccountState::Ids::username, "ada", nullptr);
    node.setProperty (UserAccountState::Ids::password, "from an older state", nullptr);
    node.setProperty (UserAccountState::Ids::rememberMe, false, nullptr);
    EXPECT_EQ (account.username.get(), "ada");

    account.reset();
    // No property may remain, so the old password is removed rather than blanked, and rememberMe
    // reads true again because that is its default when absent.
    EXPECT_EQ (node.getNumProperties(), 0);
    EXPECT_TRUE (account.username.get().isEmpty());
    EXPECT_TRUE (account.rememberMe.get());
}

} // namespace vexa
