// What the idle loop is asked to draw: a frame only when something moved or changed.
#include "runtime_fixture.h"

namespace fh::test {

using RuntimeIdleTest = RuntimeTest;

TEST_F(RuntimeIdleTest, AnEmitterAtRestAsksForNoFrameAndItsSparksDo) {
    Node* sparks = scene->AddChild("sparks");
    sparks->Particles();  // an emitter, as a lobby keeps one for its chip bursts
    runtime->Step(0.1);
    runtime->MarkDrawn();
    for (int i = 0; i < 5; ++i) runtime->Step(0.1);
    EXPECT_FALSE(runtime->NeedsRedraw());
    EXPECT_FALSE(runtime->Busy());

    sparks->Particles().live.push_back(Particle{{0, 0}, {0, 50}, 0, 0.25f, 0, 0, 8});
    runtime->Step(0.1);
    EXPECT_TRUE(runtime->NeedsRedraw());
    runtime->MarkDrawn();
    runtime->Step(0.2);  // the spark dies in this frame: the frame that clears it is drawn
    EXPECT_TRUE(sparks->Particles().live.empty());
    EXPECT_TRUE(runtime->NeedsRedraw());
    runtime->MarkDrawn();
    runtime->Step(0.1);
    EXPECT_FALSE(runtime->NeedsRedraw());
}

// A once-a-second tick that changes nothing drawn (the bonus countdown at the table) must not cost
// a frame each second; one that changes a label asks for its frame.
TEST_F(RuntimeIdleTest, AQuietTimerAsksForNoFrameUnlessItChangesWhatIsDrawn) {
    Node* label = scene->AddChild("label");
    int ticks = 0;
    bool draws = false;
    scene->InvokeRepeatingQuietly("tick", 1, 1, [&] {
        ++ticks;
        if (!draws) return;
        label->Text().text = std::to_string(ticks);
        runtime->RequestRedraw();
    });
    runtime->Step(0);
    runtime->MarkDrawn();
    int frames = 0;
    for (int i = 0; i < 5 * 60; ++i) {
        runtime->Step(1.0 / 60);
        if (runtime->NeedsRedraw()) ++frames, runtime->MarkDrawn();
    }
    EXPECT_GE(ticks, 4);
    EXPECT_EQ(frames, 0);
    draws = true;
    const int before = ticks;
    for (int i = 0; i < 5 * 60; ++i) {
        runtime->Step(1.0 / 60);
        if (runtime->NeedsRedraw()) ++frames, runtime->MarkDrawn();
    }
    EXPECT_GE(ticks - before, 4);
    EXPECT_EQ(frames, ticks - before);  // one frame a tick, none between

    // An ordinary timer still asks for a frame when it runs.
    scene->Invoke("once", 0.5, [] {});
    runtime->Step(0.6);
    EXPECT_TRUE(runtime->NeedsRedraw());
}

}  // namespace fh::test
