// The controls, drawn in the colours their parts carry.
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fh {

// Draws back to front: the whole track, the filled part over it, the knob's shadow and then the
// knob, in local units around the node's centre. A minimum above the maximum works too, because
// the signs cancel: from 10 down to 0, a value of 4 gives t = 0.6.
void SdlRenderer::DrawSlider(const Node& node, const SliderPart& slider, const Affine& toScreen, float alpha,
                             bool dim) {
    float w = node.size.x, h = node.size.y;
    if (w <= 0 || h <= 0) return;
    bool off = dim || !slider.interactable;
    float span = slider.max - slider.min;
    // Equal ends would divide by zero, so such a slider rests at its left end.
    float t = std::fabs(span) > 1e-9f ? std::clamp((slider.value - slider.min) / span, 0.f, 1.f) : 0.f;
    float knob = std::min(h / 2, w / 4);
    float track = std::max(4.f, h * 0.32f);
    // The knob's centre stays one knob radius inside either edge. With w = 200 and h = 40 the knob
    // is 20, so t = 0.25 puts it at -100 + 20 + 160 * 0.25 = -40.
    float left = -w / 2, handleX = left + knob + (w - 2 * knob) * t;
    DrawRoundedRect(toScreen, {left, track / 2, w, track}, track / 2, Shade(slider.trackColor, alpha, off));
    // The fill ends at the knob's centre, so the discs drawn later cover its rounded end.
    DrawRoundedRect(toScreen, {left, track / 2, handleX - left, track}, track / 2,
                    Shade(slider.fillColor, alpha, off));
    DrawDisc(toScreen, {handleX + knob * 0.06f, -knob * 0.1f}, knob,
             Shade(slider.knobShadowColor, alpha, off));
    DrawDisc(toScreen, {handleX, 0}, knob * 0.94f, Shade(slider.knobColor, alpha, off));
}

void SdlRenderer::DrawToggle(const Node& node, const TogglePart& toggle, const Affine& toScreen, float alpha,
                             bool dim) {
    // The box is a square as large as the node's shorter side allows, placed at the left edge.
    float side = std::min(node.size.x, node.size.y);
    if (side <= 0) return;
    bool off = dim || !toggle.interactable;
    float left = -node.size.x / 2;
    Rect box{left, side / 2, side, side};
    DrawRoundedRect(toScreen, box, side * 0.2f, Shade(toggle.boxColor, alpha, off));
    if (!toggle.isOn) {
        float inset = side * 0.1f;
        DrawRoundedRect(toScreen, {box.x + inset, box.y - inset, side - 2 * inset, side - 2 * inset},
                        side * 0.12f, Shade(toggle.offColor, alpha, off));
        return;
    }
    float inset = side * 0.1f;
    DrawRoundedRect(toScreen, {box.x + inset, box.y - inset, side - 2 * inset, side - 2 * inset},
                    side * 0.12f, Shade(toggle.onColor, alpha, off));
    Vec2 c{left + side / 2, 0};
    float thick = side * 0.13f;
    Vec2 a = c + Vec2{-side * 0.24f, side * 0.02f}, m = c + Vec2{-side * 0.06f, -side * 0.18f},
         b = c + Vec2{side * 0.26f, side * 0.22f};
    SDL_Color ink = Shade(toggle.checkColor, alpha, off);
    Vec2 d = m - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    // The first stroke runs half a thickness past the corner m, so the two strokes leave no notch
    // there. The length cannot be zero, since a and m are apart by fixed fractions of a positive
    // side.
    DrawSegment(toScreen, a, m + d * (thick / 2 / len), thick, ink);  // overlaps the joint
    DrawSegment(toScreen, m, b, thick, ink);
}

// The tail of a long text stays in view.
void SdlRenderer::DrawTextInput(const Node& node, const TextInputPart& input, const Affine& toScreen,
                                float alpha, bool dim) {
    float w = node.size.x, h = node.size.y;
    if (w <= 0 || h <= 0) return;
    if (!node.image()) {
        float radius = std::min(h * 0.2f, 10.f);
        float ring = input.focused ? 2.f : 0.f;  // a rim while typing
        if (input.focused)
            DrawRoundedRect(toScreen, {-w / 2, h / 2, w, h}, radius, Shade(input.focusRingColor, alpha, dim));
        // While focused, this box covers all but a rim 2 units wide of the ring-coloured one
        // beneath. The radius shrinks by the same 2 units to keep the corners concentric.
        DrawRoundedRect(toScreen, {-w / 2 + ring, h / 2 - ring, w - 2 * ring, h - 2 * ring}, radius - ring,
                        Shade(input.boxColor, alpha, dim));
    }
    TextPart style;
    style.size = std::clamp(h * 0.5f, 10.f, 22.f);
    // The node's text part replaces the whole style, including the size derived from the height,
    // so the alignment and wrapping are set after it.
    if (node.text()) style = *node.text();
    if (!node.image()) style.color = input.textColor;  // on its own box
    style.align = HAlign::Left;
    style.valign = VAlign::Middle;
    style.wrap = false;
    float pad = std::min(12.f, w * 0.08f);
    Rect inner{-w / 2 + pad, h / 2, std::max(0.f, w - 2 * pad), h};

    bool empty = input.text.empty();
    const std::string& shown = empty ? input.placeholder : input.text;
    // Drop leading code points until the rest fits.
    TextPart probe = style;
    probe.text = shown;
    // Each round measures the remaining text again without wrapping. The empty check ends the loop
    // even when the inner width is 0.
    while (!probe.text.empty() && MeasureText(probe, 0).x > inner.w) {
        // Continuation bytes (10xxxxxx) go with their lead byte, so a two-byte "é" is removed
        // whole and the rest stays valid UTF-8.
        size_t cut = 1;
        while (cut < probe.text.size() && (static_cast<unsigned char>(probe.text[cut]) & 0xC0) == 0x80) ++cut;
        probe.text.erase(0, cut);
    }
    const std::string& visible = probe.text;
    Color color = style.color;
    if (empty) {
        if (input.placeholderColor)
            color = *input.placeholderColor;
        else
            color.a *= 0.45f;
    }
    // The opacity and greying are applied here and the result turned back into a Color, because
    // DrawText takes neither of them.
    SDL_Color shaded = Shade(color, alpha, dim);
    Color drawColor{shaded.r / 255.f, shaded.g / 255.f, shaded.b / 255.f, shaded.a / 255.f};
    Vec2 end{inner.x, 0};
    if (!visible.empty()) end = DrawText(toScreen, inner, style, visible, drawColor, false, false);
    if (input.focused) {
        float caretX = empty ? inner.x - 3 : end.x + 1;
        float caretH = std::min(h * 0.7f, style.size * 1.15f);
        // The caret is never thinner than two output pixels: at a scale of 0.5 it is 4 logical
        // units wide.
        batch_.PushRect(nullptr, toScreen, {caretX, caretH / 2, std::max(2.f, 2.f / scale_), caretH},
                        {0, 0, 0, 0}, Shade(input.caretColor.value_or(style.color), alpha, dim));
    }
}

}  // namespace fh
