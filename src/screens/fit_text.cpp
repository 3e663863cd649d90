#include "screens/fit_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/renderer.h"
#include "platform/runtime.h"
#include "platform/services.h"

namespace fh {

namespace {
constexpr const char* kEllipsis = "…";

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offsets where a code point starts, and the text's end.
std::vector<std::size_t> CodePointStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!IsContinuation(text[i])) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

Renderer* Measurer() {
    Runtime* rt = Runtime::TryGet();
    return rt ? rt->GetServices().renderer : nullptr;
}
}  // namespace

float TextWidth(const TextPart& style) {
    if (style.text.empty()) return 0;
    if (Renderer* renderer = Measurer()) return renderer->MeasureText(style, 0).x;
    // The renderer's own guess when it has no font.
    const float codePoints = float(CodePointStarts(style.text).size() - 1);
    return codePoints * style.size * 0.55f;
}

std::string CutToWidth(const TextPart& style, float width) {
    if (TextWidth(style) <= width) return style.text;
    const std::vector<std::size_t> starts = CodePointStarts(style.text);
    TextPart probe = style;
    auto fits = [&](std::size_t keep) {
        probe.text = style.text.substr(0, starts[keep]) + kEllipsis;
        return TextWidth(probe) <= width;
    };
    if (!fits(0)) return "";
    // The most code points kept that still fit with the ellipsis: the first that fails, less one.
    std::size_t lo = 0, hi = starts.size() - 1;  // fits(lo) holds; the whole text does not
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    std::string kept = style.text.substr(0, starts[lo]);
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();  // "Ann …" reads as a gap
    return kept + kEllipsis;
}

void SetFittedText(Node& label, const std::string& text, TextFit fit) {
    TextPart& part = label.Text();
    part.wrap = false;
    part.text = text;
    part.size = fit.size;
    const float width = label.size.x;
    float measured = TextWidth(part);
    if (measured <= width) return;
    // Width follows the size nearly in proportion; the glyphs' rounding may want a step more.
    const float floor = std::min(fit.floor, fit.size);
    part.size = std::max(floor, std::floor(fit.size * width / measured));
    while (part.size > floor && TextWidth(part) > width) part.size = std::max(floor, part.size - 1);
    if (TextWidth(part) > width) part.text = CutToWidth(part, width);
}

Node* AddFittedLabel(Node& parent, const std::string& name, const std::string& text, TextFit fit, Vec2 at,
                     Vec2 box, Color color, bool bold) {
    Node* label = parent.AddChild(name);
    label->position = at;
    label->size = box;
    label->Text().color = color;
    label->Text().bold = bold;
    SetFittedText(*label, text, fit);
    return label;
}

}  // namespace fh
