#include "screens/popup.h"

#include "platform/runtime.h"

namespace fh {

Node& PopupLayer() {
    Runtime& rt = Runtime::Get();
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
    button->Image().cornerRadius = size.y / 2;
    button->Button().id = id;
    button->Button().onClick = [id, fn = std::move(onClick)] {
        if (fn) fn(id);
    };
    AddLabel(*button, "label", label, look::kBody, {0, 0}, size)->Text().bold = true;
    return button;
}

}  // namespace fh
