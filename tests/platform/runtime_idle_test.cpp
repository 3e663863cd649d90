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

}  // namespace fh::test
