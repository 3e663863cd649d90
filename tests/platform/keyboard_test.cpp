// The keyboard focus on a small screen of buttons: what it reaches, how the keys move it, and that
// Enter and Space press through the same input path as a tap.
#include "platform/keyboard.h"

#include <map>

#include "runtime_fixture.h"

namespace fh::test {

class KeyboardTest : public RuntimeTest {
protected:
    // Three rows: a b c at the top, d e f (f a little lower, still in the row), g alone below.
    void SetUp() override {
        for (auto [name, at] :
             {std::pair{"a", Vec2{-300, 200}}, std::pair{"b", Vec2{0, 200}}, std::pair{"c", Vec2{300, 200}},
              std::pair{"d", Vec2{-300, 0}}, std::pair{"e", Vec2{0, 0}}, std::pair{"f", Vec2{300, -20}},
              std::pair{"g", Vec2{-200, -200}}})
            buttons[name] = AddButton(*scene, name, at);
    }
    Node* AddButton(Node& parent, const std::string& name, Vec2 at, Vec2 size = {120, 60}) {
        Node* b = parent.AddChild(name);
        b->position = at;
        b->size = size;
        b->Button().id = name;
        b->Button().onClick = [this, name] { pressed.push_back(name); };
        return b;
    }
    void Key(Key key, int digit = 0) { DeliverKey(*runtime, KeyStroke{key, digit}); }
    Keyboard& keys() { return runtime->Keys(); }
    std::string Focused() { return keys().Focused() ? keys().Focused()->Name() : ""; }
    std::vector<std::string> Names(const std::vector<Node*>& nodes) {
        std::vector<std::string> names;
        for (Node* n : nodes) names.push_back(n->Name());
        return names;
    }

    std::map<std::string, Node*> buttons;
    std::vector<std::string> pressed;
};

TEST_F(KeyboardTest, TabReadsInRowsAndTheArrowsGoToTheNearestThatWay) {
    EXPECT_EQ(Names(keys().Candidates()), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
    struct Case {
        const char* from;
        fh::Key key;
        const char* to;
    };
    const Case cases[] =
        {
            {"a", Key::Tab, "b"},      {"f", Key::Tab, "g"},      {"g", Key::Tab, "a"},  // wraps
            {"a", Key::ShiftTab, "g"}, {"d", Key::ShiftTab, "c"}, {"e", Key::Left, "d"},
            {"e", Key::Right, "f"},    {"e", Key::Up, "b"},       {"e", Key::Down, "g"},
            {"g", Key::Up, "d"},       {"b", Key::Down, "e"},     {"f", Key::Up, "c"},
            {"c", Key::Right, "a"},  // nothing further: round to the far end of the row
            {"a", Key::Left, "c"},     {"g", Key::Down, "a"},  // the nearest in line at the far end
        };
    for (const Case& c : cases) {
        keys().SetFocus(buttons[c.from]);
        Key(c.key);
        EXPECT_EQ(Focused(), c.to) << c.from << " key " << int(c.key);
    }
}

TEST_F(KeyboardTest, ReachesOnlyWhatATapAtItsCentreWouldPress) {
    Node* hidden = AddButton(*scene, "hidden", {-300, -200});
    hidden->active = false;
    Node* off = AddButton(*scene, "off", {300, -200});
    off->Button().interactable = false;
    Node* faded = scene->AddChild("faded");
    faded->OpacityGroup().alpha = 0;
    AddButton(*faded, "inFaded", {0, -300});
    Node* locked = scene->AddChild("locked");
    locked->OpacityGroup().interactable = false;
    AddButton(*locked, "inLocked", {500, 300});
    Node* swipeArea = scene->AddChild("swipeArea");  // takes the pointer, not a button
    swipeArea->size = {100, 100};
    swipeArea->position = {500, -300};
    swipeArea->Pointer().onTap = [] {};
    AddButton(*scene, "beyond", {900, 0});  // off the screen
    AddButton(*scene, "refused", {-500, -300})->Focus().press = [] { return KeyPress::None; };
    Node* covered = AddButton(*scene, "covered", {-500, 300});
    Node* panel = scene->AddChild("panel");
    panel->position = covered->position;
    panel->size = {200, 100};
    panel->blocksInput = true;
    EXPECT_EQ(Names(keys().Candidates()), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));

    // Something switched off under the focus: the nearest that can still be pressed.
    keys().SetFocus(buttons["e"]);
    buttons["e"]->Button().interactable = false;
    runtime->Step(0.01);
    EXPECT_EQ(Focused(), "b");
    // Covered by a panel of the same screen: the panel's first button, and back when it goes.
    Node* shade = scene->AddChild("shade");
    shade->size = {kLogicalWidth, kLogicalHeight};
    shade->blocksInput = true;
    AddButton(*shade, "close", {0, 300});
    AddButton(*shade, "choice", {0, 100});
    runtime->Step(0.01);
    EXPECT_EQ(Focused(), "choice");
    shade->active = false;
    runtime->Step(0.01);
    EXPECT_EQ(Focused(), "b");
}

TEST_F(KeyboardTest, OnlyTheTopMostScreenAndBackToWhereTheFocusWas) {
    keys().SetFocus(buttons["c"]);
    Node* popup = scene->AddChild("popup");
    Node* backdrop = popup->AddChild("backdrop");
    backdrop->size = {kLogicalWidth, kLogicalHeight};
    backdrop->blocksInput = true;
    AddButton(*popup, "close", {250, 150});
    Node* ok = AddButton(*popup, "ok", {0, -100});
    ok->active = false;  // still sliding in
    runtime->PushScreen(popup, "popup", [] {});
    runtime->Step(0.01);
    EXPECT_EQ(Focused(), "close");  // for now
    ok->active = true;
    runtime->Step(0.01);
    EXPECT_EQ(Names(keys().Candidates()), (std::vector<std::string>{"close", "ok"}));
    EXPECT_EQ(Focused(), "ok");  // the action, not the way out
    Key(Key::Tab);
    EXPECT_EQ(Focused(), "close");
    Key(Key::Down);
    EXPECT_EQ(Focused(), "ok");

    // A question opens on its safe answer.
    Node* question = runtime->Overlay().AddChild("question");
    AddButton(*question, "yes", {-100, -300});
    AddButton(*question, "cancel", {100, -300});
    runtime->PushScreen(question, "question", [] {});
    runtime->Step(0.01);
    EXPECT_EQ(Focused(), "cancel");
    runtime->RemoveScreen(question);
    question->Destroy();
    runtime->Step(0.01);
    EXPECT_EQ(Focused(), "ok");

    runtime->RemoveScreen(popup);
    popup->Destroy();
    runtime->Step(0.01);
    EXPECT_EQ(Focused(), "c");
}

TEST_F(KeyboardTest, EnterAndSpacePressThroughTheInputPath) {
    std::vector<PointerPhase> seen;
    runtime->GetInput().Watch(scene, [&](PointerPhase phase, Vec2) { seen.push_back(phase); });
    Key(Key::Enter);  // the first key shows the focus and presses nothing
    EXPECT_EQ(Focused(), "a");
    EXPECT_TRUE(pressed.empty());
    Key(Key::Enter);
    Key(Key::Right);
    Key(Key::Space);
    EXPECT_EQ(pressed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(seen, (std::vector<PointerPhase>{PointerPhase::Down, PointerPhase::Up, PointerPhase::Down,
                                               PointerPhase::Up}));

    // A toggle flips as under a tap; a swipe card plays on the end of a drag; a slider moves by
    // the side arrows and Enter leaves its knob alone.
    Node* toggle = scene->AddChild("toggle");
    toggle->position = {-300, -300};
    toggle->size = {60, 40};
    toggle->Toggle();
    Node* card = scene->AddChild("card");
    card->position = {0, -300};
    card->size = {60, 80};
    int swiped = 0, tapped = 0;
    card->Pointer().onTap = [&] { ++tapped; };
    card->Pointer().onDragEnd = [&](Vec2) { ++swiped; };
    card->Focus().press = [] { return KeyPress::Swipe; };
    Node* slider = scene->AddChild("slider");
    slider->position = {300, -300};
    slider->size = {200, 30};
    SliderPart& s = slider->Slider();
    s.max = 10;
    s.value = 3;
    s.wholeNumbers = true;

    keys().SetFocus(toggle);
    Key(Key::Enter);
    EXPECT_TRUE(toggle->toggle()->isOn);
    keys().SetFocus(card);
    Key(Key::Space);
    EXPECT_EQ(swiped, 1);
    EXPECT_EQ(tapped, 0);
    keys().SetFocus(slider);
    Key(Key::Enter);
    EXPECT_EQ(slider->slider()->value, 3);
    Key(Key::Right);
    Key(Key::Right);
    Key(Key::Left);
    EXPECT_EQ(slider->slider()->value, 4);
    EXPECT_EQ(Focused(), "slider");
    Key(Key::Up);
    EXPECT_NE(Focused(), "slider");
}

TEST_F(KeyboardTest, TheRingComesWithTheFirstKeyFollowsTheNodeAndGoesWithThePointer) {
    runtime->Step(0.01);
    EXPECT_EQ(keys().Ring(), nullptr);  // nothing made or drawn for a pointer user
    Key(Key::Tab);
    Node* ring = keys().Ring();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->ActiveInHierarchy());
    EXPECT_EQ(ring->Parent(), &runtime->Root());
    EXPECT_EQ(runtime->Root().Children().back().get(), ring);  // above the overlay
    EXPECT_EQ(ring->WorldPosition(), buttons["a"]->WorldPosition());
    EXPECT_GT(ring->size.x, buttons["a"]->size.x);

    buttons["a"]->position = {-320, 220};  // a card lifting, say
    runtime->MarkDrawn();
    runtime->Step(0.01);
    EXPECT_EQ(ring->WorldPosition(), (Vec2{-320, 220}));
    EXPECT_TRUE(runtime->NeedsRedraw());

    runtime->GetInput().PointerDown(LayoutToScreen({0, -340}));
    runtime->GetInput().PointerUp(LayoutToScreen({0, -340}));
    EXPECT_FALSE(ring->active);
    EXPECT_FALSE(keys().RingShown());
    Key(Key::Tab);  // shows where it was, without moving
    EXPECT_TRUE(ring->active);
    EXPECT_EQ(Focused(), "a");
}

TEST_F(KeyboardTest, ATextInputKeepsTheKeysWhileTyping) {
    Node* field = scene->AddChild("field");
    field->position = {0, -300};
    field->size = {300, 50};
    std::string submitted;
    field->TextInput().onSubmit = [&](const std::string& text) { submitted = text; };
    keys().SetFocus(field);
    Key(Key::Space);  // Space types; Enter opens the input for typing
    EXPECT_EQ(runtime->GetInput().FocusedTextInput(), nullptr);
    Key(Key::Enter);
    ASSERT_EQ(runtime->GetInput().FocusedTextInput(), field);
    for (auto key : {Key::Tab, Key::Left, Key::Up}) Key(key);
    Key(Key::Digit, 4);
    Key(Key::Space);
    Key(Key::Digit, 2);
    EXPECT_EQ(Focused(), "field");
    EXPECT_EQ(field->TextInput().text, "4 2");
    Key(Key::Enter);
    EXPECT_EQ(submitted, "4 2");
    EXPECT_EQ(runtime->GetInput().FocusedTextInput(), nullptr);
    Key(Key::Tab);  // typing over, the keys move the focus again
    EXPECT_NE(Focused(), "field");
}

TEST_F(KeyboardTest, PreferredNodesTakeTheFocusWhenTheyComeUp) {
    bool playable = false;
    std::vector<Node*> cards;
    for (int i = 0; i < 3; ++i) {
        Node* card = scene->AddChild("card" + std::to_string(i));
        card->position = {float(-100 + 100 * i), -300};
        card->size = {80, 100};
        card->Pointer().onDragEnd = [](Vec2) {};
        card->Focus().press = [&playable] { return playable ? KeyPress::Swipe : KeyPress::None; };
        card->Focus().preferred = true;
        cards.push_back(card);
    }
    Key(Key::Tab);
    EXPECT_EQ(Focused(), "a");
    playable = true;
    runtime->Step(0.01);
    EXPECT_EQ(Focused(), "card0");
    Key(Key::Right);
    EXPECT_EQ(Focused(), "card1");
    playable = false;  // played: nothing until the cards come up again
    runtime->Step(0.01);
    EXPECT_EQ(Focused(), "");
    cards[1]->Destroy();
    runtime->Step(0.01);
    playable = true;
    runtime->Step(0.01);
    EXPECT_EQ(Focused(), "card0");  // the nearest to the card last focused (both as near: the first)
}

TEST_F(KeyboardTest, DigitsGoToTheTopMostScreensHandlerAndBackToItsOwner) {
    Node* popup = runtime->Overlay().AddChild("popup");
    Node* one = AddButton(*popup, "one", {-100, -300});
    AddButton(*popup, "two", {100, -300});
    std::vector<int> digits;
    keys().SetDigitHandler(popup, [&](int digit, Node*) {
        digits.push_back(digit);
        return DigitAnswer{digit == 1 ? one : nullptr, true};
    });
    Key(Key::Digit, 1);  // the popup is not a screen: the scene is the top-most
    EXPECT_TRUE(digits.empty());
    runtime->PushScreen(popup, "popup", [] {});
    Key(Key::Digit, 3);
    Key(Key::Digit, 1);
    EXPECT_EQ(digits, (std::vector<int>{3, 1}));
    EXPECT_EQ(pressed, std::vector<std::string>{"one"});
    EXPECT_EQ(Focused(), "one");

    int backs = 0;
    runtime->PushScreen(popup, "popup", [&] { ++backs; });
    Key(Key::Back);
    EXPECT_EQ(backs, 1);
}

TEST(KeyNames, TheProtocolsNamesAndNoOthers) {
    EXPECT_EQ(KeyFromName("shift+tab")->key, Key::ShiftTab);
    EXPECT_EQ(KeyFromName("7")->digit, 7);
    EXPECT_EQ(KeyFromName("0")->key, Key::Digit);
    for (const char* bad : {"", "Tab", "10", "a", "escape", "shift+enter"})
        EXPECT_FALSE(KeyFromName(bad)) << bad;
    for (const char* good : {"back", "tab", "left", "right", "up", "down", "enter", "space", "f11"})
        EXPECT_TRUE(KeyFromName(good)) << good;
}

}  // namespace fh::test
