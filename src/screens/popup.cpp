/*
 * Runs the open, closing and shut states that popups share, and builds the backdrop, panels,
 * labels and buttons they are made of. Closing takes two steps: the popup leaves the screen stack
 * at once, while its node lives on until the closing tween completes. A counter of closings ties
 * each tween to its own round, which lets a popup be reopened halfway through.
 */
#include "screens/popup.h"

#include <utility>

#include "platform/runtime.h"
#include "platform/tween.h"

namespace fh {

// The popup stays Shut until OpenScreen() is called, so a BeginClose() before that returns false.
Popup::Popup(std::string name) : Node(std::move(name)) {
    size = {kLogicalWidth, kLogicalHeight};
    _blurBG = AddBackdrop(*this);
}

Popup::~Popup() {
    ReleaseInst();
}

void Popup::OpenScreen(std::function<void()> onBack) {
    // Leaving the Closing state is also what makes a closing tween still running end without
    // effect.
    state_ = State::Open;
    Runtime::Get().PushScreen(this, Name(), std::move(onBack));
}

bool Popup::BeginClose() {
    if (state_ != State::Open) return false;  // closing twice is safe
    state_ = State::Closing;
    ++closings_;
    Runtime::Get().RemoveScreen(this);
    return true;
}

void Popup::EndAfter(Tween& closing) {
    // Call this after BeginClose(), since the round is captured here. If a popup closes (round 1),
    // reopens and closes again (round 2), the first tween finishes while the state is Closing once
    // more; only the round, 1 against 2, stops it from ending the popup early.
    closing.OnComplete([this, round = closings_] {
        if (state_ == State::Closing && round == closings_) End();
    });
}

void Popup::End() {
    // Set before OnEnd(), so an override that keeps the popup already sees it as not open.
    state_ = State::Shut;
    OnEnd();
}

void Popup::OnEnd() {
    Destroy();
}

void Popup::ReleaseInst() {
    // The function is emptied before it runs, so an early release makes the destructor's call do
    // nothing.
    if (auto release = std::exchange(releaseInst_, nullptr)) release();
}

Node& PopupLayer() {
    Runtime& rt = Runtime::Get();
    // Without a scene the layer hangs on the persistent root instead.
    Node* scene = rt.Scene() ? rt.Scene() : &rt.Persistent();
    Node* layer = scene->Child("popups");
    if (!layer) layer = scene->AddChild("popups");
    return *layer;
}

Node* AddBackdrop(Node& popup) {
    Node* backdrop = popup.AddChild("_blurBG");
    backdrop->size = {kLogicalWidth, kLogicalHeight};
    backdrop->Image().tint = look::kBackdrop;
    backdrop->blocksInput = true;
    return backdrop;
}

Node* AddPanel(Node& parent, const std::string& name, Vec2 size) {
    Node* panel = parent.AddChild(name);
    panel->size = size;
    panel->Image().tint = look::kPanel;
    panel->Image().cornerRadius = 24;
    panel->blocksInput = true;
    return panel;
}

Node* AddLabel(Node& parent, const std::string& name, const std::string& text, float size, Vec2 at, Vec2 box,
               Color color) {
    Node* label = parent.AddChild(name);
    label->position = at;
    label->size = box;
    label->Text().text = text;
    label->Text().size = size;
    label->Text().color = color;
    label->Text().wrap = true;
    return label;
}

Node* AddButton(Node& parent, const std::string& id, const std::string& label, Vec2 at, Vec2 size, Color fill,
                std::function<void(const std::string&)> onClick) {
    Node* button = parent.AddChild(id);
    button->position = at;
    button->size = size;
    button->Image().tint = fill;
    // Half the height rounds the ends fully: a button 64 high gets a radius of 32.
    button->Image().cornerRadius = size.y / 2;
    button->Button().id = id;
    // The closure owns its copy of the id and the moved callback, because both parameters are gone
    // by the time of a tap.
    button->Button().onClick = [id, fn = std::move(onClick)] {
        if (fn) fn(id);
    };
    AddLabel(*button, "label", label, look::kBody, {0, 0}, size)->Text().bold = true;
    return button;
}

Node* AddRoundButton(Node& parent, const std::string& id, const std::string& glyph, Vec2 at, float diameter,
                     std::function<void(const std::string&)> onClick, const RoundButtonLook& looks,
                     const std::string& caption) {
    Node* button = parent.AddChild(id);
    button->position = at;
    button->size = {diameter, diameter};
    button->Image().picture = looks.face;
    button->Image().tint = looks.tint;
    button->Image().cornerRadius = diameter / 2;
    button->Button().id = id;
    button->Button().onClick = [id, fn = std::move(onClick)] {
        if (fn) fn(id);
    };
    AddLabel(*button, "label", glyph, looks.glyphSize, {0, looks.glyphLift}, {diameter, diameter})
        ->Text()
        .bold = true;
    // The caption's centre lies 16 below the disc's edge: for a diameter of 80 that is y = -56.
    if (!caption.empty())
        AddLabel(*button, "caption", caption, look::kSmall, {0, -diameter / 2 - 16}, {130, 24})->Text().bold =
            true;
    return button;
}

}  // namespace fh
