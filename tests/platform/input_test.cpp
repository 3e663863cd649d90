// Hit-testing and the pointer gestures, through the same input path the bindings feed.
#include "runtime_fixture.h"

namespace fh::test {

// Positions in these tests are the centres of nodes: a button at {0, 0} is hit by a tap at
// LayoutToScreen({0, 0}).
class InputTest : public RuntimeTest {
protected:
    // The click handler keeps a reference to taps, so the caller's counter has to outlive every
    // press on the button.
    Node* AddButton(Node& parent, const std::string& name, Vec2 at, Vec2 size, int& taps) {
        Node* b = parent.AddChild(name);
        b->position = at;
        b->size = size;
        b->Button().onClick = [&taps] { ++taps; };
        return b;
    }
    // Down and up at one point with no move between them, so the press cannot turn into a drag.
    void Tap(Vec2 screen) {
        runtime->GetInput().PointerDown(screen);
        runtime->GetInput().PointerUp(screen);
    }
    Input& input() { return runtime->GetInput(); }
};

TEST_F(InputTest, ACoveredButtonDoesNotGetTheTap) {
    int under = 0, backdropTaps = 0;
    AddButton(*scene, "under", {0, 0}, {200, 100}, under);
    Tap(LayoutToScreen({0, 0}));
    EXPECT_EQ(under, 1);

    Node* popup = scene->AddChild("popup");
    Node* backdrop = popup->AddChild("backdrop");
    // Full logical size around the centre, and added after the button, so the backdrop lies over
    // it. It has no handler of its own: blocksInput alone makes it the node the hit test returns,
    // and the tap ends there.
    backdrop->size = {kLogicalWidth, kLogicalHeight};
    backdrop->blocksInput = true;
    Tap(LayoutToScreen({0, 0}));
    EXPECT_EQ(under, 1);
    EXPECT_EQ(input().HitTest(LayoutToScreen({0, 0})), backdrop);

    popup->active = false;  // a hidden popup covers nothing
    Tap(LayoutToScreen({0, 0}));
    EXPECT_EQ(under, 2);
    (void)backdropTaps;
}

TEST_F(InputTest, UninteractableButtonsAndGroupsTakeNoTap) {
    int taps = 0;
    Node* b = AddButton(*scene, "b", {0, 0}, {100, 100}, taps);
    b->Button().interactable = false;
    Tap(LayoutToScreen({0, 0}));
    EXPECT_EQ(taps, 0);
    b->Button().interactable = true;
    // The button's own flag is on again, so only the group on its parent can refuse this tap.
    scene->OpacityGroup().interactable = false;
    Tap(LayoutToScreen({0, 0}));
    EXPECT_EQ(taps, 0);
    // With both flags on, the same point gives a tap, which shows that the two refusals came from
    // the flags and not from a missed position.
    scene->OpacityGroup().interactable = true;
    Tap(LayoutToScreen({0, 0}));
    EXPECT_EQ(taps, 1);
}

TEST_F(InputTest, HitTestFollowsRotationAndScaleOfParents) {
    int taps = 0;
    Node* holder = scene->AddChild("holder");
    // The bar is 100 by 10, doubled to 200 by 20 and then turned by 90 degrees about (300, 0). It
    // covers x 290 to 310 and y -100 to 100, so (300, 90) is inside. Unrotated it would cover x
    // 200 to 400, which is why (380, 0) tells the two apart.
    holder->position = {300, 0};
    holder->rotation.z = 90;
    holder->scale = {2, 2};
    AddButton(*holder, "bar", {0, 0}, {100, 10}, taps);  // drawn 20 wide, 200 tall
    Tap(LayoutToScreen({300, 90}));
    EXPECT_EQ(taps, 1);
    Tap(LayoutToScreen({380, 0}));  // where it would be without the rotation
    EXPECT_EQ(taps, 1);
}

TEST_F(InputTest, PressThatLeavesTheButtonIsNotATapAndADragReportsItsEnds) {
    int taps = 0;
    Node* card = AddButton(*scene, "card", {0, 0}, {80, 120}, taps);
    // Both start at a point that no gesture here uses, so a callback that never ran fails the
    // comparisons below.
    Vec2 begin{-1, -1}, end{-1, -1};
    int cardTaps = 0;
    card->Pointer().onTap = [&] { ++cardTaps; };
    card->Pointer().onDragBegin = [&](Vec2 p) { begin = p; };
    card->Pointer().onDragEnd = [&](Vec2 p) { end = p; };
    Vec2 c = LayoutToScreen({0, 0});
    input().PointerDown(c);
    input().PointerMove({c.x, c.y - 5});  // under the drag threshold: still a tap
    input().PointerUp({c.x, c.y - 5});
    // One short press serves both listeners on the node: the button's onClick and the pointer's
    // onTap.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(cardTaps, 1);
    input().PointerDown(c);
    input().PointerMove({c.x, c.y - 200});
    input().PointerUp({c.x, c.y - 200});
    EXPECT_EQ(taps, 1);
    // The drag begins where the pointer went down, not where it crossed the threshold, and ends
    // where it was released. Both are screen points, unlike the layout positions of nodes.
    EXPECT_EQ(begin, c);
    EXPECT_EQ(end, (Vec2{c.x, c.y - 200}));
}

TEST_F(InputTest, SliderFollowsTheDragAndTextInputTakesFocus) {
    Node* slider = scene->AddChild("slider");
    slider->size = {400, 40};
    slider->Slider() = SliderPart{0, 12, 0, true, true, nullptr};
    float reported = -1;
    slider->Slider().onValueChanged = [&](float v) { reported = v; };
    // The slider is 400 wide around x 0, so these are its two ends, and dragging from one to the
    // other takes the value from 0 to the full 12.
    Vec2 left = LayoutToScreen({-200, 0}), right = LayoutToScreen({200, 0});
    input().PointerDown(left);
    input().PointerMove(right);
    input().PointerUp(right);
    EXPECT_FLOAT_EQ(slider->slider()->value, 12);
    EXPECT_FLOAT_EQ(reported, 12);

    Node* field = scene->AddChild("name");
    field->position = {0, 200};
    field->size = {300, 50};
    field->TextInput().maxLength = 5;
    std::string submitted;
    field->TextInput().onSubmit = [&](const std::string& s) { submitted = s; };
    // No text input has the focus yet, so the text is not taken and the call returns false.
    EXPECT_FALSE(input().TypeText("x", true));
    Tap(LayoutToScreen({0, 200}));
    // The fifth character ends at the sixth byte, because è takes two bytes in UTF-8. A cut at
    // five bytes would give "Misè" instead.
    EXPECT_TRUE(input().TypeText("Misère à la carte", true));
    EXPECT_EQ(submitted, "Misèr");  // cut by code points, never inside a letter
}

// However a text comes in (typed a piece at a time, pasted, sent whole), no control character
// enters the field, and the length counts what is kept.
TEST_F(InputTest, ControlCharactersNeverEnterATextInput) {
    Node* field = scene->AddChild("name");
    field->size = {300, 50};
    field->TextInput().maxLength = 6;
    std::string submitted;
    field->TextInput().onSubmit = [&](const std::string& s) { submitted = s; };
    struct Case {
        std::string sent, kept;
    };
    // The limit of 6 applies after the control characters are dropped: "Ann\nBob" is seven
    // characters long but keeps all six letters. Only the escape byte of "\x1B[31mred" goes, so
    // "[31mre" fills the limit. Ordinary spaces count and stay. The string with a zero byte needs
    // its length given, or it would end at "x".
    for (const Case& c :
         {Case{"Ann\nBob", "AnnBob"}, Case{"a\tb\r\nc", "abc"}, Case{"\n\n\n", ""},
          Case{std::string("x\0y", 3), "xy"}, Case{"del\x7F!", "del!"}, Case{"é\u0085è\u009Fà", "éèà"},
          Case{"line\u2028two\u2029", "linetw"}, Case{"\x1B[31mred", "[31mre"}, Case{"  ♠ ♥  ", "  ♠ ♥ "}}) {
        SCOPED_TRACE(c.sent);
        // Tapping again each round means no case depends on whether the submit before it left the
        // field focused.
        Tap(LayoutToScreen({0, 0}));
        ASSERT_TRUE(input().TypeText(c.sent, true));
        EXPECT_EQ(submitted, c.kept);
    }
    // Typed a piece at a time, as a window's text events come.
    Tap(LayoutToScreen({0, 0}));
    field->TextInput().text.clear();
    // TypeText takes the whole new content, not an addition, so each piece is appended to what the
    // field holds. The text goes "A", "A", "Ab", "Ab": the tab and the newline leave no trace for
    // the next piece to build on.
    for (const char* piece : {"A", "\t", "b", "\n"}) input().TypeText(field->TextInput().text + piece, false);
    EXPECT_EQ(field->TextInput().text, "Ab");
}

TEST_F(InputTest, BackKeyGoesToTheTopMostScreenOnly) {
    std::vector<std::string> backs;
    Node* first = scene->AddChild("first");
    Node* second = scene->AddChild("second");
    runtime->PushScreen(first, "First", [&] { backs.push_back("first"); });
    runtime->PushScreen(second, "Second", [&] { backs.push_back("second"); });
    runtime->sceneBack = [&] { backs.push_back("scene"); };
    EXPECT_EQ(runtime->ScreenNames(), (std::vector<std::string>{"First", "Second"}));
    runtime->Back();
    // Destroying the node is enough to take its screen out of the running, without RemoveScreen:
    // the next Back reaches "first". Once that is removed too, Back falls through to sceneBack.
    second->Destroy();
    Advance(0.1);
    runtime->Back();
    runtime->RemoveScreen(first);
    runtime->RemoveScreen(first);  // closing twice is safe
    runtime->Back();
    EXPECT_EQ(backs, (std::vector<std::string>{"second", "first", "scene"}));
}

TEST_F(InputTest, TheWheelGoesToTheNearestHandlerAtOrAboveTheNodeUnderThePointer) {
    Node* list = scene->AddChild("list");
    list->size = {400, 300};
    std::vector<float> turned;
    list->Pointer().onWheel = [&](float notches) { turned.push_back(notches); };
    int taps = 0;
    // The line has no wheel handler of its own, so a turn over it climbs to the list, and its
    // click handler must stay silent.
    AddButton(*list, "line", {0, 100}, {300, 40}, taps);
    EXPECT_TRUE(input().Wheel(LayoutToScreen({0, 0}), 1));
    EXPECT_TRUE(input().Wheel(LayoutToScreen({0, 100}), -2));  // over a button of the list
    EXPECT_FALSE(input().Wheel(LayoutToScreen({500, 0}), 1));  // beside it
    EXPECT_EQ(turned, (std::vector<float>{1, -2}));

    list->OpacityGroup().interactable = false;
    EXPECT_FALSE(input().Wheel(LayoutToScreen({0, 0}), 1));
    list->OpacityGroup().interactable = true;

    // The backdrop is a sibling of the list, and neither it nor its parents handle the wheel. The
    // search goes up from the node that was hit, never to what lies beneath it, so the turn is not
    // taken.
    Node* backdrop = scene->AddChild("backdrop");  // a popup over the list
    backdrop->size = {kLogicalWidth, kLogicalHeight};
    backdrop->blocksInput = true;
    EXPECT_FALSE(input().Wheel(LayoutToScreen({0, 0}), 1));
    EXPECT_EQ(turned.size(), 2u);
    EXPECT_EQ(taps, 0);
}

}  // namespace fh::test
