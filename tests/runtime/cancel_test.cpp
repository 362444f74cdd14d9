/*
 * Checks the link between a CancelSource, its tokens and their callbacks. A callback lives as long
 * as its registration object and runs on the first cancel, and a source built from a parent's
 * token is cancelled along with the parent.
 */
#include "runtime/cancel.h"

#include <gtest/gtest.h>

namespace gx::runtime {
namespace {

TEST(Cancel, DefaultTokenNeverFires)
{
    CancelToken token;
    bool called = false;
    // Kept in a variable because dropping the registration removes the callback, and the test
    // would then pass for the wrong reason.
    auto registration = token.on_cancel([&] { called = true; });
    EXPECT_FALSE(token.is_cancelled());
    EXPECT_FALSE(called);
}

TEST(Cancel, CallbacksRunOnceAndAtOnceWhenAlreadyCancelled)
{
    CancelSource source;
    int calls = 0;
    auto registration = source.token().on_cancel([&] { ++calls; });
    source.cancel();
    source.cancel();
    EXPECT_EQ(calls, 1);

    bool late = false;
    // Registering on a cancelled token runs the callback before on_cancel returns.
    auto late_registration = source.token().on_cancel([&] { late = true; });
    EXPECT_TRUE(late);
}

TEST(Cancel, DroppedRegistrationIsNotCalled)
{
    CancelSource source;
    bool called = false;
    {
        auto registration = source.token().on_cancel([&] { called = true; });
    }
    source.cancel();
    EXPECT_FALSE(called);
}

TEST(Cancel, ChildFollowsParentButNotTheOtherWay)
{
    CancelSource parent;
    CancelSource child(parent.token());
    child.cancel();
    EXPECT_FALSE(parent.is_cancelled());

    CancelSource second(parent.token());
    parent.cancel();
    EXPECT_TRUE(second.is_cancelled());
    EXPECT_TRUE(second.token().is_cancelled());
}

} // namespace
} // namespace gx::runtime
