// The main-thread dispatcher: posts from real threads, order, re-posts,
// refused and throwing actions, the three phases and new runs.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/time/Time.h"
#include "publisher_sdk/bootstrap/VorelThread.h"

namespace publisher_sdk {
namespace {

// Posts actions to the static queues of VorelThread and runs frames by hand with world.Step(),
// which is when the queues drain. Tests post first, step next and then look at what ran, so each
// step marks a known point in the order. The actions write to locals of the test by reference, so
// they have to run, or be dropped, before the test returns.
class DispatcherTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    void SetUp() override { VorelThread::initVorelThread(false); }
};

// Only the order within one thread is promised; how the four threads interleave is left open.
TEST_F(DispatcherTest, PostsFromThreadsRunOnceOnTheMainThreadInEachThreadsOrder) {
    constexpr int kThreads = 4, kPosts = 200;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::pair<int, int>> ran;  // only the main thread appends
    // Atomic because, should the rule be broken, several threads could count at once.
    std::atomic<int> offMain{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop changes t while earlier threads
        // still run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                VorelThread::executeInUpdate([&, t, i] {
                    if (std::this_thread::get_id() != mainThread)
                        ++offMain;
                    ran.emplace_back(t, i);
                });
            }
        });
    }
    // Joining first puts all 4 * 200 = 800 posts in the queue before the frame that must run them.
    for (auto& th : threads)
        th.join();
    EXPECT_TRUE(ran.empty());  // nothing runs before the frame
    world.Step();
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kPosts));
    EXPECT_EQ(offMain.load(), 0);
    // next[t] is the index expected from thread t: after its post 0 it holds 1, so a 2 arriving
    // next would fail.
    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : ran)
        EXPECT_EQ(i, next[t]++) << "thread " << t;
    // A second frame adds nothing, so the first one removed what it ran.
    world.Step();
    EXPECT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kPosts));
}

TEST_F(DispatcherTest, AnActionPostedByAnActionRunsAtTheNextDrain) {
    std::vector<int64_t> frames;
    VorelThread::executeInUpdate([&] {
        frames.push_back(engine::Time::frameCount());
        VorelThread::executeInUpdate([&] { frames.push_back(engine::Time::frameCount()); });
    });
    // The first frame runs the outer action, the second the inner one, and the third would expose
    // a repeat. A drain that also took new posts would give both the same frame number.
    world.Step(3);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], frames[0] + 1);
}

TEST_F(DispatcherTest, AMissingActionIsRefusedAndAThrowingOneDoesNotStopTheBatch) {
    for (auto post : {&VorelThread::executeInUpdate, &VorelThread::executeInLateUpdate,
                      &VorelThread::executeInFixedUpdate}) {
        try {
            // The refusal must come from the posting call itself, where the caller can catch it,
            // and not from a later frame.
            post(nullptr);
            ADD_FAILURE() << "no argument error";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "action");
        }
    }
    std::vector<int> ran;
    VorelThread::executeInUpdate([&] { ran.push_back(1); });
    // Placed between two good actions, so that the 3 proves the batch went on after the exception.
    VorelThread::executeInUpdate([] { throw std::runtime_error("boom"); });
    VorelThread::executeInUpdate([&] { ran.push_back(3); });
    engine::LogCapture log;
    world.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "VorelThread : Update : exception = boom"));
}

TEST_F(DispatcherTest, EachPhaseDrainsItsOwnQueue) {
    std::vector<std::string> ran;
    // Posted in the order late, fixed, update, so the result below can only come from the phases.
    VorelThread::executeInLateUpdate([&] { ran.push_back("late"); });
    VorelThread::executeInFixedUpdate([&] { ran.push_back("fixed"); });
    VorelThread::executeInUpdate([&] { ran.push_back("update"); });
    world.Step();  // the first frame (1/60 s) is shorter than a fixed step
    EXPECT_EQ(ran, (std::vector<std::string>{"update", "late"}));
    world.Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"update", "late", "fixed"}));
}

TEST_F(DispatcherTest, APostedRoutineStartsOnTheDispatcher) {
    int steps = 0;
    // The routine reaches steps through the lambda's capture, so the lambda object has to stay
    // alive until the routine ends, well after this call returns.
    VorelThread::executeCoroutine([&]() -> engine::Routine {
        ++steps;
        co_await engine::NextFrame{};
        ++steps;
    });
    EXPECT_EQ(steps, 0);
    world.Step();
    EXPECT_EQ(steps, 1);
    world.Step();
    EXPECT_EQ(steps, 2);
}

TEST_F(DispatcherTest, TheDispatcherIsMadeOnceAndANewRunEmptiesTheQueues) {
    VorelThread* first = VorelThread::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sceneObject().name(), "MainThreadExecuter");
    VorelThread::initVorelThread(true);
    EXPECT_EQ(VorelThread::Instance(), first);
    bool ran = false;
    VorelThread::executeInUpdate([&] { ran = true; });
    // The action is still queued when the new run begins; the step below would set ran if it had
    // survived.
    engine::TestWorld::NewApplicationRun();
    VorelThread::initVorelThread(false);
    world.Step();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace publisher_sdk
