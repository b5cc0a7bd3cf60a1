/*
 * Pins down the life of a task: it ends either cancelled or finished, and whichever comes first
 * stays. Copies of a handle share that state, cancel actions run in the order they were
 * registered, and cancelling a task also cancels the unfinished tasks it adopted.
 */
#include "platform/TaskHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tidewick;

TEST(TaskHandle, EmptyHandleIgnoresEverything)
{
    TaskHandle empty;
    bool ran = false;
    empty.onCancel([&] { ran = true; });
    empty.cancel();
    empty.adopt(TaskHandle::create());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isCancelled());
    EXPECT_FALSE(empty.isActive());
    EXPECT_FALSE(ran);
}

TEST(TaskHandle, CancelRunsActionsOnceAndCopiesShareTheOutcome)
{
    const TaskHandle task = TaskHandle::create();
    const TaskHandle copy = task;
    std::vector<int> order;
    task.onCancel([&] { order.push_back(1); });
    copy.onCancel([&] { order.push_back(2); });

    copy.cancel();
    // The second cancel, through the other copy, must not run the actions again.
    task.cancel();
    EXPECT_EQ(order, (std::vector<int> {1, 2}));
    EXPECT_TRUE(task.isCancelled());
    EXPECT_FALSE(task.isFinished());

    // Registering on an already cancelled task must still abort the late work.
    task.onCancel([&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int> {1, 2, 3}));
}

TEST(TaskHandle, FinishedTaskCannotBeCancelledAndDropsItsActions)
{
    const TaskHandle task = TaskHandle::create();
    bool aborted = false;
    task.onCancel([&] { aborted = true; });
    // Finishing first makes the cancel below do nothing.
    task.finish();
    task.cancel();
    EXPECT_TRUE(task.isFinished());
    EXPECT_FALSE(task.isCancelled());
    EXPECT_FALSE(aborted);
}

TEST(TaskHandle, CancellingAChainCancelsItsLiveStepsOnly)
{
    const TaskHandle chain = TaskHandle::create();
    const TaskHandle done = TaskHandle::create();
    const TaskHandle inFlight = TaskHandle::create();
    chain.adopt(done);
    chain.adopt(inFlight);
    done.finish();
    bool aborted = false;
    // Registered on the step, not on the chain, so it shows that the chain's cancel runs the
    // step's own actions.
    inFlight.onCancel([&] { aborted = true; });

    chain.cancel();
    EXPECT_TRUE(inFlight.isCancelled());
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(done.isFinished());
    EXPECT_FALSE(done.isCancelled());

    // A step added after the chain was cancelled is stopped at once.
    const TaskHandle late = TaskHandle::create();
    chain.adopt(late);
    EXPECT_TRUE(late.isCancelled());
}

TEST(TaskHandle, CancelActionMayDropTheLastOtherCopy)
{
    auto holder = std::make_unique<TaskHandle>(TaskHandle::create());
    const TaskHandle child = TaskHandle::create();
    holder->adopt(child);
    // The action destroys the very handle whose cancel() is still running. The task's state has to
    // outlive it, because the adopted child must still end up cancelled.
    holder->onCancel([&] { holder.reset(); });
    holder->cancel();
    EXPECT_FALSE(holder);
    EXPECT_TRUE(child.isCancelled());
}
