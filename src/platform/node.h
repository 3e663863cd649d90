#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/picture.h"

namespace fh {

class Task;
class Tween;

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// A picture (or, without one, a solid rectangle) stretched over the node's size.
struct ImagePart {
    Picture picture;
    Color tint;
    FillMethod fill = FillMethod::None;
    float fillAmount = 1;    // 0..1 of the fill method
    float cornerRadius = 0;  // rounded corners for pictureless panels
    float outline = 0;       // > 0: a pictureless image is only a rim this wide, inside its rectangle
};

// UTF-8 text laid out inside the node's rectangle.
struct TextPart {
    std::string text;
    float size = 22;
    Color color;
    HAlign align = HAlign::Center;
    VAlign valign = VAlign::Middle;
    bool bold = false;
    bool shadow = true;  // soft dark shadow, for text on the felt
    bool wrap = false;   // wrap at the node's width
};

struct ButtonPart {
    std::string id;
    bool interactable = true;
    std::function<void()> onClick;
};

// The looks of the controls below are the game's to give; the defaults are plain greys.
struct SliderPart {
    float min = 0, max = 1, value = 0;
    bool wholeNumbers = false;
    bool interactable = true;
    std::function<void(float)> onValueChanged;
    Color trackColor{0, 0, 0, 0.45f};
    Color fillColor = Color::Rgb(0xD0D0D0);  // the track up to the knob
    Color knobColor{1, 1, 1, 1};
    Color knobShadowColor{0, 0, 0, 0.35f};
};

struct TogglePart {
    bool isOn = false;
    bool interactable = true;
    std::function<void(bool)> onValueChanged;
    Color boxColor{1, 1, 1, 1};  // the rim
    Color offColor{0.85f, 0.87f, 0.9f, 1};
    Color onColor = Color::Rgb(0x9A9A9A);
    Color checkColor = Color::Rgb(0x202020);
};

// Without an image on its node the input draws its own box, its text in `textColor`; with one,
// the text takes the colour of the node's text part.
struct TextInputPart {
    std::string text;
    std::string placeholder;
    int maxLength = 24;  // in code points
    bool focused = false;
    std::function<void(const std::string&)> onSubmit;
    Color boxColor{1, 1, 1, 1};
    Color focusRingColor = Color::Rgb(0x9A9A9A);  // the own box's rim while typing
    Color textColor = Color::Rgb(0x202020);       // on the own box
    std::optional<Color> placeholderColor;        // unset: the text's colour, dimmed
    std::optional<Color> caretColor;              // unset: the text's colour
};

// Alpha for the whole subtree; an uninteractable group takes no input.
struct OpacityGroupPart {
    float alpha = 1;
    bool interactable = true;
};

// Free pointer handlers, for objects that are not buttons (cards, swipe areas).
struct PointerPart {
    std::function<void()> onTap;
    std::function<void(Vec2)> onDragBegin, onDragMove, onDragEnd;  // screen points
    std::function<void(float)> onWheel;  // wheel notches, positive away from the user
};

class Node;

// How Enter or Space presses a node with the keyboard focus.
enum class KeyPress { None, Tap, Swipe };

// What the keyboard may reach besides the rule for every node (an interactable button, toggle,
// slider or text input of the top-most screen that a tap at its centre would reach).
struct FocusPart {
    std::function<KeyPress()> press;  // None keeps the focus off; unset: a tap, by the rule
    bool preferred = false;           // takes the focus when it comes up (the cards the user may play)
    Node* outline = nullptr;  // what the ring goes round instead (a card's face), living as long as this node
};

struct Particle {
    Vec2 position, velocity;  // layout units, relative to the emitter
    float age = 0, life = 1, rotation = 0, spin = 0, size = 16;
};

struct ParticlePart {
    Picture picture;
    Color color;
    float gravity = -600;  // layout units / s², y up
    std::vector<Particle> live;
};

// One node of the retained screen tree. Positions are in layout units (y up) relative to the
// parent's centre; the node's rectangle of `size` is centred on its position. A node owns its
// children, and its timers, sequences and tweens: destroying it cancels them all.
class Node {
public:
    explicit Node(std::string name = {});
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- tree
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Node* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    template <class T = Node, class... Args>
    T* AddChild(Args&&... args) {
        return static_cast<T*>(Adopt(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Node* Adopt(std::unique_ptr<Node> child);
    // Moves this node under another parent; with keepWorld its screen place stays where it is.
    void SetParent(Node* parent, bool keepWorld = false);
    std::unique_ptr<Node> Detach();
    // Removes the node at the end of the current frame, so a handler may destroy its own node.
    void Destroy();
    bool IsDestroyed() const { return destroyed_; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    Node* Child(std::string_view name) const;
    Node* FindDescendant(std::string_view name) const;  // depth first
    std::string Path() const;                           // names from the root, '/'-separated
    void DestroyChildren();

    // --- transform
    Vec2 position;
    Vec3 rotation;  // degrees; x and y tilt (drawn as foreshortening), z turns
    Vec2 scale{1, 1};
    Vec2 size;
    bool active = true;
    bool blocksInput = false;  // takes taps without handling them (popup backdrops, panels)

    bool ActiveInHierarchy() const;
    Affine LocalMatrix() const;
    Affine WorldMatrix() const;  // layout space
    Vec2 WorldPosition() const;
    void SetWorldPosition(Vec2 world);
    Vec2 WorldScale() const;
    Rect ScreenRect() const;  // bounding box in screen space
    bool ContainsScreenPoint(Vec2 screen) const;
    float EffectiveAlpha() const;  // product of the opacity groups above and here
    bool InteractableInHierarchy() const;

    // --- parts (created on first use)
    ImagePart& Image();
    TextPart& Text();
    ButtonPart& Button();
    SliderPart& Slider();
    TogglePart& Toggle();
    TextInputPart& TextInput();
    OpacityGroupPart& OpacityGroup();
    PointerPart& Pointer();
    ParticlePart& Particles();
    FocusPart& Focus();
    ImagePart* image() const { return image_.get(); }
    TextPart* text() const { return text_.get(); }
    ButtonPart* button() const { return button_.get(); }
    SliderPart* slider() const { return slider_.get(); }
    TogglePart* toggle() const { return toggle_.get(); }
    TextInputPart* textInput() const { return textInput_.get(); }
    OpacityGroupPart* opacityGroup() const { return group_.get(); }
    PointerPart* pointer() const { return pointer_.get(); }
    ParticlePart* particles() const { return particles_.get(); }
    FocusPart* focus() const { return focus_.get(); }
    bool TakesInput() const;
    void SetSliderValue(float value, bool notify = true);
    void SetToggle(bool on, bool notify = true);
    // Emits `count` particles from the node's centre with random directions and speeds.
    void Burst(int count, float minSpeed, float maxSpeed, float life);

    // --- time: everything started here dies with the node
    void Invoke(const std::string& name, double delay, std::function<void()> fn);
    void InvokeRepeating(const std::string& name, double delay, double interval, std::function<void()> fn);
    // The same for a call that changes nothing drawn unless it asks for a frame itself
    // (Runtime::RequestRedraw): a once-a-second tick off screen costs no redraw.
    void InvokeRepeatingQuietly(const std::string& name, double delay, double interval,
                                std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;
    void StartCoroutine(Task task);
    void StopAllCoroutines();
    // A callback every frame, for as long as the node lives (dt in game seconds).
    void OnFrame(std::function<void(double)> fn);

    // --- tweens (start values are taken when the tween starts, after its delay)
    Tween& DOMove(Vec2 to, double duration);
    Tween& DOMoveWorld(Vec2 to, double duration);
    Tween& DOScale(Vec2 to, double duration);
    Tween& DORotate(Vec3 to, double duration);
    Tween& DOFade(float to, double duration);  // opacity group, else image tint, else text colour
    Tween& DOValue(float from, float to, double duration, std::function<void(float)> onValue);
    void KillTweens(bool complete = false);

    // A text label for tools: this node's text or the first text below it.
    std::string Label() const;

private:
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    bool destroyed_ = false;
    std::unique_ptr<ImagePart> image_;
    std::unique_ptr<TextPart> text_;
    std::unique_ptr<ButtonPart> button_;
    std::unique_ptr<SliderPart> slider_;
    std::unique_ptr<TogglePart> toggle_;
    std::unique_ptr<TextInputPart> textInput_;
    std::unique_ptr<OpacityGroupPart> group_;
    std::unique_ptr<PointerPart> pointer_;
    std::unique_ptr<ParticlePart> particles_;
    std::unique_ptr<FocusPart> focus_;
};

// Walks the subtree in drawing order (parents before children, earlier siblings first).
void VisitDrawOrder(const Node& root, const std::function<void(const Node&)>& fn);

}  // namespace fh
