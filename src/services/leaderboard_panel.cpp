/*
 * Builds and animates a popup that lists up to ten scores in the order given, or one message when
 * there are none. The constructor derives its layout from a box whose height follows the number of
 * rows, then opens by fading the backdrop in and scaling the panel up from nothing. The close
 * button and the handler given to OpenScreen both lead to Close, which runs the same motion in
 * reverse.
 */
#include "services/leaderboard_panel.h"

#include <algorithm>
#include <tuple>

#include "core/gs.h"
#include "core/helpers.h"
#include "platform/tween.h"
#include "screens/fit_text.h"

namespace fh {

LeaderboardPanel* LeaderboardPanel::Inst = nullptr;

namespace {
constexpr float kWidth = 720, kRowHeight = 36;
constexpr std::size_t kRows = 10;
// Tall enough for its rows (three at the least), the title above and the button below.
Vec2 BoxFor(std::size_t rows) {
    // No rows, or up to three, give a height of 250 + 3 * 36 = 358; ten or more give 610.
    return {kWidth, 250 + float(std::clamp<std::size_t>(rows, 3, kRows)) * kRowHeight};
}
}  // namespace

LeaderboardPanel::LeaderboardPanel(const std::vector<Row>& rows) : Popup("Leaderboard", Inst, this) {
    const Vec2 kBox = BoxFor(rows.size());
    _blurBG->Image().tint.a = 0;
    _blurBG->DOFade(look::kBackdrop.a, 0.3);
    _rect = AddPanel(*this, "_rect", kBox);
    _rect->scale = {0, 0};
    _rect->DOScale({1, 1}, 0.4).SetEase(Ease::OutBack);
    Node* title = AddLabel(*_rect, "title", "Leaderboard", look::kTitle, {0, kBox.y / 2 - 44},
                           {kBox.x - 60, 50}, look::kGold);
    title->Text().bold = true;
    AddLabel(*_rect, "subtitle", "Chips · all time", look::kSmall, {0, kBox.y / 2 - 84}, {kBox.x - 60, 24});

    // The centre of the first row; the headings sit one row higher and later rows go down by 36.
    // With ten rows the box is 610 high, top is 145 and the last row lies at -179, which clears
    // the button at -255.
    const float top = kBox.y / 2 - 160;
    Node* heads = _rect->AddChild("heads");
    heads->position = {0, top + kRowHeight};
    const Color quiet{1, 1, 1, 0.6f};
    for (auto [name, text, x, align] : {std::tuple{"rank", "#", -kBox.x / 2 + 80, HAlign::Center},
                                        std::tuple{"score", "Chips", -40.f, HAlign::Left},
                                        std::tuple{"when", "Reported", kBox.x / 2 - 160, HAlign::Right}}) {
        // The test on x picks out the score column at -40, which gets 260; the others stand at
        // -280 and 200. The rank heading is cut to 50 below, the width of the rank labels.
        Node* head = AddLabel(*heads, name, text, look::kSmall, {x, 0},
                              {x < 0 && x > -100 ? 260.f : 220.f, 24}, quiet);
        head->Text().align = align;
        head->Text().wrap = false;
        if (align == HAlign::Center) head->size.x = 50;
    }
    Node* list = _rect->AddChild("rows");
    if (rows.empty())
        AddLabel(*list, "empty", "No scores yet. Play a table and come back!", look::kBody,
                 {0, top - kRowHeight}, {kBox.x - 80, 60});
    // Rows past the tenth are dropped, in line with the limit in BoxFor.
    for (std::size_t i = 0; i < rows.size() && i < kRows; ++i) {
        const float y = top - float(i) * kRowHeight;
        Node* row = list->AddChild("row_" + std::to_string(i));
        row->position = {0, y};
        row->size = {kBox.x - 80, kRowHeight - 4};
        row->Image().tint = i % 2 ? look::kPanel : look::kPanelEdge;
        row->Image().cornerRadius = 8;
        Node* rank = AddLabel(*row, "rank", std::to_string(i + 1), look::kBody, {-kBox.x / 2 + 80, 0},
                              {50, 30}, i == 0 ? look::kGold : Color{});
        rank->Text().bold = true;
        rank->Text().wrap = false;
        Node* score = AddFittedLabel(*row, "score", FormatNumber(double(rows[i].score)), {look::kBody, 14},
                                     {-40, 0}, {260, 30}, look::kGold, true);
        score->Text().align = HAlign::Left;
        Node* when =
            AddFittedLabel(*row, "when", rows[i].when, {look::kSmall, 12}, {kBox.x / 2 - 160, 0}, {220, 30});
        when->Text().align = HAlign::Right;
    }
    AddButton(*_rect, "close", "Close", {0, -kBox.y / 2 + 50}, {190, 60}, look::kButton,
              [this](const std::string&) {
                  if (GS::Inst) GS::Inst->PlaySFX(0);
                  Close();
              });
    OpenScreen([this] { Close(); });
}

void LeaderboardPanel::Close() {
    if (!BeginClose()) return;
    ReleaseInst();
    _blurBG->DOFade(0, 0.2);
    // The opening tween may still be growing the panel, and would fight the closing one over the
    // same scale.
    _rect->KillTweens();
    EndAfter(_rect->DOScale({0, 0}, 0.2).SetEase(Ease::InBack));
}

}  // namespace fh
