// Timers, timed sequences and tweens on the virtual clock.
#include <string>
#include <vector>

#include "platform/task.h"
#include "runtime_fixture.h"

namespace fh::test {

using TimeTest = RuntimeTest;

// Timers due at the same moment fire in the order they were made, which is why "early" comes
// before "same-as-early". The last one was created first, so creation order alone would fail here.
TEST_F(TimeTest, TimersFireInDueOrderNotCreationOrder) {
    std::vector<std::string> order;
    scene->Invoke("late", 0.5, [&] { order.push_back("late"); });
    scene->Invoke("early", 0.2, [&] { order.push_back("early"); });
    scene->Invoke("same-as-early", 0.2, [&] { order.push_back("same-as-early"); });
    Advance(0.19);
    EXPECT_TRUE(order.empty());
    Advance(1);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "same-as-early", "late"}));
}

TEST_F(TimeTest, RepeatingTimerAndCancelByName) {
    int ticks = 0, other = 0;
    scene->InvokeRepeating("tick", 1, 1, [&] { ++ticks; });
    scene->Invoke("other", 2.5, [&] { ++other; });
    // In 3.5 seconds the repeating timer is due at 1, 2 and 3, and the single one at 2.5.
    // Cancelling by name afterwards stops only "tick".
    Advance(3.5);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(scene->IsInvoking("tick"));
    scene->CancelInvoke("tick");
    EXPECT_FALSE(scene->IsInvoking("tick"));
    Advance(5);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(other, 1);
}

TEST_F(TimeTest, TimerScheduledWithZeroDelayRunsOnTheNextFrameNotInline) {
    int runs = 0;
    // The inner timer is already due when it is made, but it waits for the next frame. Otherwise a
    // callback that rescheduled itself with no delay could keep one frame going forever.
    scene->Invoke("outer", 0.1, [&] { scene->Invoke("inner", 0, [&] { ++runs; }); });
    runtime->Step(0.1);
    EXPECT_EQ(runs, 0);
    // A step of zero seconds shows that a new frame is enough; no time has to pass.
    runtime->Step(0.0);
    EXPECT_EQ(runs, 1);
}

TEST_F(TimeTest, DestroyingTheOwnerCancelsItsTimersSequencesAndTweens) {
    Node* owner = scene->AddChild("owner");
    int fired = 0;
    bool sequenceResumed = false, tweenCompleted = false;
    owner->Invoke("t", 0.5, [&] { ++fired; });
    // The flag is passed as a parameter and not captured. A coroutine keeps its parameters in its
    // own frame, while the lambda object is gone by the time the wait ends, and its captures with
    // it.
    owner->StartCoroutine([](bool& resumed) -> Task {
        co_await WaitSeconds(0.5);
        resumed = true;
    }(sequenceResumed));
    owner->DOMove({100, 0}, 1).OnComplete([&] { tweenCompleted = true; });
    // All three are under way but none has finished when the owner is destroyed.
    Advance(0.1);
    owner->Destroy();
    Advance(2);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(sequenceResumed);
    EXPECT_FALSE(tweenCompleted);
    // Empty queues show that the work was removed, not merely kept from calling back.
    EXPECT_EQ(runtime->GetScheduler().PendingCount(), 0u);
    EXPECT_EQ(runtime->Tweens().Count(), 0u);
}

TEST_F(TimeTest, SceneChangeKillsTheOldSceneButNotThePersistentRoot) {
    int persistentTicks = 0, sceneTicks = 0;
    runtime->Persistent().AddChild("keeper")->InvokeRepeating("tick", 1, 1, [&] { ++persistentTicks; });
    scene->InvokeRepeating("tick", 1, 1, [&] { ++sceneTicks; });
    // Both timers tick once at 1 second. Of the 3.5 seconds in total, only the persistent node
    // lives through the rest, ticking again at 2 and 3.
    Advance(1.5);
    runtime->LoadScene("Test");
    Advance(2);
    EXPECT_EQ(sceneTicks, 1);
    EXPECT_EQ(persistentTicks, 3);
}

// Logs each stage with its clock in tenths of a second, cut to a whole number: 0.5 seconds gives
// "game@5". It holds references, so the log and the runtime must outlive the sequence.
Task Steps(std::vector<std::string>& log, Runtime& rt) {
    log.push_back("start@" + std::to_string(int(rt.GameTime() * 10)));
    co_await WaitSeconds(0.5);
    log.push_back("game@" + std::to_string(int(rt.GameTime() * 10)));
    co_await NextFrame();
    log.push_back("frame");
    co_await WaitRealtime(1);
    log.push_back("real@" + std::to_string(int(rt.RealTime() * 10)));
}

TEST_F(TimeTest, SequenceRunsToItsFirstWaitAtOnceThenStepByStep) {
    std::vector<std::string> log;
    scene->StartCoroutine(Steps(log, *runtime));
    ASSERT_EQ(log, (std::vector<std::string>{"start@0"}));
    Advance(0.5);
    EXPECT_EQ(log.back(), "game@5");
    Advance(2);
    // The real-time wait of 1 second begins one frame after 0.5 and so ends just past 1.5, which
    // is logged as 15.
    EXPECT_EQ(log, (std::vector<std::string>{"start@0", "game@5", "frame", "real@15"}));
}

TEST_F(TimeTest, GameTimeWaitsStopWithTheTimeScaleButRealTimeWaitsGoOn) {
    bool game = false, real = false;
    scene->StartCoroutine([](bool& done) -> Task {
        co_await WaitSeconds(1);
        done = true;
    }(game));
    scene->StartCoroutine([](bool& done) -> Task {
        co_await WaitRealtime(1);
        done = true;
    }(real));
    // At a scale of 0, advancing moves real time only. The game-time wait has used up nothing, so
    // it still needs its full second once the scale is back at 1.
    runtime->timeScale = 0;
    Advance(2);
    EXPECT_TRUE(real);
    EXPECT_FALSE(game);
    runtime->timeScale = 1;
    Advance(1);
    EXPECT_TRUE(game);
}

Task Inner(std::vector<int>& log) {
    log.push_back(1);
    co_await WaitSeconds(1);
    log.push_back(2);
}

// Awaiting another sequence suspends this one until the inner one has ended; 3 can therefore never
// be logged before 2.
Task Outer(std::vector<int>& log) {
    co_await Inner(log);
    log.push_back(3);
    co_await NextFixedStep();
    log.push_back(4);
}

TEST_F(TimeTest, AwaitingASequenceRunsItInsideAndContinuesAfterIt) {
    std::vector<int> log;
    scene->StartCoroutine(Outer(log));
    EXPECT_EQ(log, std::vector<int>{1});
    Advance(0.9);
    EXPECT_EQ(log, std::vector<int>{1});
    // Time is now 1.1: the inner wait ends at 1, the outer sequence goes straight on to log 3, and
    // a fixed step falls within the remainder to log 4.
    Advance(0.2);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(TimeTest, TweensReachTheirEndValuesAndCompleteInOrderOfEnding) {
    Node* a = scene->AddChild("a");
    Node* b = scene->AddChild("b");
    std::vector<std::string> done;
    // This easing overshoots its target on the way, so the exact comparison below also checks that
    // the final step lands on the end value.
    a->DOMove({100, 50}, 0.3).SetEase(Ease::OutBack).OnComplete([&] { done.push_back("a"); });
    b->DOScale({2, 2}, 0.1).SetDelay(0.1).OnComplete([&] { done.push_back("b"); });  // ends at 0.2
    b->DORotate({0, 0, 90}, 0.2).OnComplete([&] { done.push_back("b-rotate"); });  // ends at 0.2, made later
    Advance(1);
    // The two that end at 0.2 complete in the order they were made, and the one ending at 0.3
    // comes last although it was made first.
    EXPECT_EQ(done, (std::vector<std::string>{"b", "b-rotate", "a"}));
    EXPECT_EQ(a->position, (Vec2{100, 50}));
    EXPECT_EQ(b->scale, (Vec2{2, 2}));
    EXPECT_FLOAT_EQ(b->rotation.z, 90);
}

TEST_F(TimeTest, TweenTakesItsStartValueAfterTheDelayAndFadesTheGroup) {
    Node* n = scene->AddChild("n");
    n->DOMove({100, 0}, 1).SetEase(Ease::Linear).SetDelay(1);
    n->position = {50, 0};  // moved during the delay: the tween starts from here
    Advance(1.5);
    // Half of the 1-second move has passed after the delay: halfway from 50 to 100 is 75.
    EXPECT_NEAR(n->position.x, 75, 0.01);
    n->OpacityGroup().alpha = 1;
    n->DOFade(0, 0.5);
    Advance(1);
    EXPECT_FLOAT_EQ(n->opacityGroup()->alpha, 0);
}

TEST_F(TimeTest, ValueTweenReportsEveryStepAndEndsOnItsTarget) {
    std::vector<float> values;
    scene->DOValue(0, 10, 0.1, [&](float v) { values.push_back(v); }).SetEase(Ease::Linear);
    Advance(0.5);
    // At about 60 frames a second, 0.1 seconds gives around six steps; five allows for rounding at
    // the edges.
    ASSERT_GE(values.size(), 5u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_FLOAT_EQ(values.back(), 10);
}

TEST_F(TimeTest, EasingsStartAtZeroAndEndAtOne) {
    for (Ease e : {Ease::Linear, Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, Ease::InBack, Ease::OutBack,
                   Ease::OutBounce, Ease::Spring, Ease::OutQuad, Ease::InOutQuad}) {
        EXPECT_NEAR(Evaluate(e, 0), 0, 1e-3) << int(e);
        EXPECT_NEAR(Evaluate(e, 1), 1, 1e-3) << int(e);
    }
    // Eased progress may go above 1, so code that uses it cannot assume a range of 0 to 1.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1);  // overshoots
}

TEST_F(TimeTest, HeadlessAdvanceSkipsIdleTimeButNotAnimation) {
    long before = runtime->Frame();
    scene->Invoke("far", 100, [] {});
    Advance(200);
    // With only a distant timer pending, the clock jumps straight to its due time and then to the
    // end of the advance.
    EXPECT_LT(runtime->Frame() - before, 10);  // two idle jumps, not 12,000 frames

    before = runtime->Frame();
    scene->DOMove({10, 10}, 1);
    Advance(1);
    // A live tween has to be shown at every step, so a full second takes at least 60 frames.
    EXPECT_GE(runtime->Frame() - before, 60);
}

}  // namespace fh::test
