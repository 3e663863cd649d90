/*
 * Builds a star-rating popup that grows into view, lights the stars up to the tapped one and acts
 * on "submit" or "close". Both ids end in OnrateUsClick: the submit button gets there through
 * RateBtnClick, while the close button and the handler given to OpenScreen call it directly. The
 * number of stars stays in memory; submitting stores a flag and a time, not the count.
 */
#include "screens/rate_us.h"

#include "core/gs.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/wallclock.h"

namespace fh {

RateUs* RateUs::Inst = nullptr;

namespace {
constexpr Vec2 kBox{620, 400};
const Color kStarChosen = look::kGold;
const Color kStarUnchosen{1, 1, 1, 0.25f};
}  // namespace

RateUs* RateUs::Open(Node& layer) {
    return layer.AddChild<RateUs>();
}

RateUs::RateUs() : Popup("RateUs", Inst, this) {
    _blurBG->Image().tint.a = 0;
    popup = AddPanel(*this, "popup", kBox);
    popup->scale = {0, 0};
    Rate = popup->AddChild("Rate");
    Rate->size = kBox;
    AddLabel(*Rate, "title", "Enjoying Five Hundred?", look::kTitle, {0, 140}, {kBox.x - 120, 50},
             look::kGold)
        ->Text()
        .bold = true;
    AddLabel(*Rate, "msg", "Tap a star to rate us, then tell the store.", look::kBody, {0, 84},
             {kBox.x - 80, 34}, Color{1, 1, 1, 0.8f});
    for (int i = 0; i < 5; ++i) {
        // Subtracting 2 centres the row on x = 0: the stars sit at -184, -92, 0, 92 and 184.
        Node* s = AddButton(*Rate, "star_" + std::to_string(i), "★", {(float(i) - 2) * 92, 0}, {80, 80},
                            {0, 0, 0, 0}, [this, i](const std::string&) { OnStarClick(i); });
        s->Child("label")->Text().size = 64;
        s->Child("label")->Text().color = kStarUnchosen;
        star[std::size_t(i)] = s;
    }
    AddButton(*Rate, "submit", "Rate now", {0, -120}, {240, 62}, look::kButton,
              [this](const std::string& id) { RateBtnClick(id); });
    AddRoundButton(*popup, "close", "✕", {kBox.x / 2 - 14, kBox.y / 2 - 14}, 52,
                   [this](const std::string& id) { OnrateUsClick(id); },
                   {Color::Rgb(0xB23A3A), {}, look::kBody, 0});

    popup->DOScale({1, 1}, 0.4).SetEase(Ease::OutBack);
    _blurBG->DOFade(look::kBackdrop.a, 0.2);
    OpenScreen([this] { OnrateUsClick("close"); });
}

void RateUs::OnStarClick(int index) {
    if (index < 0 || index > 4) return;
    // The index counts from 0 and the choice from 1: a tap on the third star has index 2, stores 3
    // and lights stars 0 to 2.
    chosen_ = index + 1;
    for (int i = 0; i < 5; ++i)
        star[std::size_t(i)]->Child("label")->Text().color = i <= index ? kStarChosen : kStarUnchosen;
}

void RateUs::RateBtnClick(const std::string& id) {
    // The prompt's only panel is the rating itself.
    Rate->active = true;
    OnrateUsClick(id);
}

void RateUs::OnrateUsClick(const std::string& id) {
    if (id == "submit") {
        Services& services = Runtime::Get().GetServices();
        KeyValueStore& store = *services.store;
        store.SetInt("rate", 1);
        store.SetString("rateDate", services.clock->Now());
        // Flushed before RateApp, so the record is handed over before the player is sent
        // elsewhere.
        store.Flush();
        if (GS::Inst) GS::Inst->RateApp();
    } else if (id == "close") {
        if (!BeginClose()) return;
        if (GS::Inst) GS::Inst->PlaySFX(0);
        // The opening tween may still be running; left alive, it would pull the scale back towards
        // 1 while the box shrinks.
        popup->KillTweens();
        _blurBG->DOFade(0, 0.4);
        EndAfter(popup->DOScale({0, 0}, 0.2).SetEase(Ease::InBack));
    }
}

}  // namespace fh
