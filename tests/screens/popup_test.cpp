// The life every popup shares: its `Inst`, the back-key stack, a close that happens once, and the
// end after the closing tween.
#include "screens/popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/runtime_fixture.h"
#include "platform/tween.h"

namespace fh::test {
namespace {

constexpr double kClosing = 0.3;

// The smallest popup: a panel that shrinks away when it closes.
class Sheet : public Popup {
public:
    static Sheet* Inst;
    explicit Sheet(const std::string& name, bool open = true) : Popup(name, Inst, this) {
        panel = AddChild("panel");
        if (open) Open();
    }
    void Open() {
        OpenScreen([this] { Close(); });
    }
    void Close() {
        if (!BeginClose()) return;
        ++closings;
        EndAfter(panel->DOScale({0, 0}, kClosing));
    }
    void CloseAtOnce() {
        if (BeginClose()) End();
    }
    Node* panel = nullptr;
    int closings = 0;
};
Sheet* Sheet::Inst = nullptr;

// A popup kept for opening again, like the trick history: ending hides it.
class Drawer : public Sheet {
public:
    Drawer() : Sheet("Drawer", false) {}
    int ends = 0;

private:
    void OnEnd() override {
        ++ends;
        active = false;
    }
};

}  // namespace

class PopupTest : public RuntimeTest {
protected:
    PopupTest() {
        runtime->sceneBack = [this] { ++sceneBacks; };
    }

    bool Alive(const std::string& name) const { return scene->Child(name) != nullptr; }
    std::vector<std::string> Screens() const { return runtime->ScreenNames(); }

    int sceneBacks = 0;
};

TEST_F(PopupTest, ClosingTwiceClosesOnceAndTheNodeGoesWhenTheClosingTweenEnds) {
    Sheet* sheet = scene->AddChild<Sheet>("Sheet");
    EXPECT_EQ(Screens(), std::vector<std::string>{"Sheet"});
    EXPECT_TRUE(sheet->IsOpen());

    sheet->Close();
    sheet->Close();
    runtime->Back();  // the stack is empty again: the scene's back
    EXPECT_EQ(sheet->closings, 1);
    EXPECT_TRUE(sheet->IsClosing());
    EXPECT_TRUE(Screens().empty());
    EXPECT_EQ(sceneBacks, 1);

    Advance(kClosing - 0.02);
    ASSERT_TRUE(Alive("Sheet"));
    EXPECT_EQ(Sheet::Inst, sheet);  // still there while it shrinks
    sheet->Close();
    EXPECT_EQ(sheet->closings, 1);

    Advance(0.05);
    EXPECT_FALSE(Alive("Sheet"));
    EXPECT_EQ(Sheet::Inst, nullptr);
}

TEST_F(PopupTest, TheBackKeyClosesOnlyTheTopMostPopup) {
    Sheet* lower = scene->AddChild<Sheet>("Lower");
    Sheet* upper = scene->AddChild<Sheet>("Upper");
    EXPECT_EQ(Screens(), (std::vector<std::string>{"Lower", "Upper"}));

    runtime->Back();
    EXPECT_EQ(upper->closings, 1);
    EXPECT_EQ(lower->closings, 0);
    EXPECT_EQ(Screens(), std::vector<std::string>{"Lower"});

    // A popup on its way out no longer takes the key: the next one down does.
    runtime->Back();
    EXPECT_EQ(upper->closings, 1);
    EXPECT_EQ(lower->closings, 1);
    EXPECT_TRUE(Screens().empty());
    EXPECT_EQ(sceneBacks, 0);

    Advance(kClosing + 0.05);
    EXPECT_FALSE(Alive("Lower"));
    EXPECT_FALSE(Alive("Upper"));
}

TEST_F(PopupTest, InstIsTheLastMadeAndIsClearedOnlyWhenThatOneIsRemoved) {
    Sheet* first = scene->AddChild<Sheet>("First");
    EXPECT_EQ(Sheet::Inst, first);
    Sheet* second = scene->AddChild<Sheet>("Second");
    EXPECT_EQ(Sheet::Inst, second);

    // The older one going leaves the newer one's `Inst` alone.
    first->CloseAtOnce();
    runtime->Step(0);
    EXPECT_FALSE(Alive("First"));
    EXPECT_EQ(Sheet::Inst, second);

    // Removed with its scene, never closed: cleared all the same, and off the stack.
    runtime->LoadScene("Test");
    runtime->Step(0);
    EXPECT_EQ(Sheet::Inst, nullptr);
    EXPECT_TRUE(Screens().empty());
}

TEST_F(PopupTest, APopupReopenedWhileClosingIsNotEndedByAnOldClosingTween) {
    Drawer* drawer = scene->AddChild<Drawer>();
    EXPECT_FALSE(drawer->IsOpen());
    drawer->Close();  // never opened: nothing to close
    EXPECT_EQ(drawer->closings, 0);

    // Reopened halfway out: the old closing tween runs on and must not end it.
    drawer->Open();
    drawer->Close();
    Advance(kClosing / 2);
    drawer->Open();
    EXPECT_EQ(Screens(), std::vector<std::string>{"Drawer"});
    Advance(kClosing);
    EXPECT_EQ(drawer->ends, 0);
    EXPECT_TRUE(drawer->IsOpen());
    EXPECT_FALSE(drawer->IsClosing());

    // Closed again before the old tween is over: only the newest closing ends it.
    drawer->Close();
    Advance(kClosing / 2);
    drawer->Open();
    drawer->Close();
    Advance(kClosing / 2 + 0.03);
    EXPECT_EQ(drawer->ends, 0);
    EXPECT_TRUE(drawer->IsClosing());
    Advance(kClosing / 2);
    EXPECT_EQ(drawer->ends, 1);
    EXPECT_FALSE(drawer->IsOpen());
    ASSERT_TRUE(Alive("Drawer"));  // hidden, kept for the next opening
    EXPECT_EQ(Sheet::Inst, drawer);

    runtime->Back();  // closed: the key goes to the scene
    EXPECT_EQ(sceneBacks, 1);
    drawer->Open();
    runtime->Back();
    EXPECT_EQ(sceneBacks, 1);
    EXPECT_TRUE(drawer->IsClosing());
}

}  // namespace fh::test
