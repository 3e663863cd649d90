/*
 * Draws one card as a picture fitted into the object's box, with a text label as the fallback, and
 * hands pointer and keyboard input to the current CardDistribution. A new card is face down at the
 * robots' size; _card must be set before ShowFace or MakeUserCard, because both read it. Taps and
 * swipes are not judged here: CardDistribution decides and comes back through ThrowCard when a
 * card should be played. Input goes to a separate child, so it can be narrower than the picture
 * and can be removed when the card leaves the hand.
 */
#include "table/card_cell.h"
#include "screens/look.h"

#include <algorithm>

#include "core/gs.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "table/card_distribution.h"
#include "table/table_look.h"

namespace fh {

CardCell* CardCell::Inst = nullptr;

CardCell::CardCell() : Node("card") {
    Inst = this;
    card_img = AddChild("card_img");
    label_ = card_img->AddChild("label");
    label_->active = false;
    label_->Text().size = 22;
    label_->Text().bold = true;
    label_->Text().shadow = false;
    SetCardSize(table::kRobotCardSize);
    ShowBack();
}

CardCell::~CardCell() {
    // Cards overlap in lifetime, so a card clears the pointer only while it is still the
    // registered one.
    if (Inst == this) Inst = nullptr;
}

void CardCell::SetCardSize(Vec2 objectSize) {
    size = objectSize;
    // Faces and backs keep their own proportions inside the object's box.
    Vec2 fit{objectSize.y * table::kFaceAspect, objectSize.y};
    // The full height is tried first; when the width it needs exceeds the box, the width sets the
    // limit and the height follows from it.
    if (fit.x > objectSize.x) fit = {objectSize.x, objectSize.x / table::kFaceAspect};
    card_img->size = fit;
    label_->size = fit;
}

void CardCell::ShowFace() {
    faceUp = true;
    ImagePart& image = card_img->Image();
    image.picture = table::CardFace(_card);
    image.cornerRadius = 6;
    // Without the picture set the card still reads: its rank and suit on white.
    label_->active = !image.picture;
    label_->Text().text = table::CardLabel(_card);
    label_->Text().color = table::IsRedSymbol(_card.card_type) ? look::kRed : look::kInk;
}

void CardCell::ShowBack() {
    faceUp = false;
    ImagePart& image = card_img->Image();
    image.picture = table::CardBack();
    image.cornerRadius = 6;
    if (!image.picture) image.tint = Color::Rgb(0x1E3A8A);
    label_->active = false;
}

void CardCell::SetTint(Color tint) {
    card_img->Image().tint = tint;
}

void CardCell::MakeUserCard() {
    SetName("cell_" + CardName(_card));
    // A repeated call keeps the existing child, so a card never gets two hit areas.
    if (!hit) hit = AddChild("card_" + CardName(_card));
    PointerPart& pointer = hit->Pointer();
    pointer.onTap = [this] { OnPointerClick(); };
    pointer.onDragEnd = [this](Vec2) { OnEndDrag(); };
    // The keyboard reaches the card only when Enter would do something with it.
    FocusPart& focus = hit->Focus();
    focus.press = [this] {
        CardDistribution* cd = CardDistribution::Inst;
        return cd ? cd->CardKeyPress(*this) : KeyPress::None;
    };
    focus.preferred = true;
    focus.outline = card_img;
    SetHitWidth(size.x);
}

void CardCell::SetHitWidth(float visibleWidth) {
    if (!hit) return;
    const float w = std::clamp(visibleWidth, 1.f, size.x);
    hit->size = {w, size.y};
    // The child is centred on its position, so it shifts left to keep the card's left edge: 31
    // visible units of a 70 wide card give x = -35 + 15.5 = -19.5.
    hit->position = {-size.x / 2 + w / 2, 0};
}

void CardCell::MakeInert() {
    if (hit) hit->Destroy();
    hit = nullptr;
}

void CardCell::OnPointerClick() {
    if (CardDistribution* cd = CardDistribution::Inst) cd->OnCardTap(*this);
}

void CardCell::OnEndDrag() {
    if (CardDistribution* cd = CardDistribution::Inst) cd->OnCardSwipe(*this);
}

void CardCell::ThrowCard() {
    CardDistribution* cd = CardDistribution::Inst;
    // Double taps, swipes and autoplay all pass through here, and nothing is played before the
    // discards have been put away.
    if (cd && GS::Inst && GS::Inst->_tableInfo._isThreeCardThrown) cd->UserThrowCard(*this, 0);
}

void CardCell::PlayDealSound() {
    PlayOwn(3, nullptr);
}

void CardCell::PlayThrowSound() {
    PlayOwn(-1, "sounds/card_throw.wav");
}

// A path takes precedence over the index, and an index outside _Clips plays nothing. The source is
// created at the first sound, so a silent card owns none.
void CardCell::PlayOwn(int sfxIndex, const char* path) {
    GS* gs = GS::Inst;
    if (!gs || !gs->isSound) return;
    Services& services = Runtime::Get().GetServices();
    if (!services.audio) return;
    if (!_sound) _sound = services.audio->CreateSource();
    if (!_sound) return;
    if (path) {
        if (services.resources) _sound->Play(services.resources->Sound(path));
    } else if (sfxIndex >= 0 && sfxIndex < int(gs->_Clips.size())) {
        _sound->Play(gs->_Clips[std::size_t(sfxIndex)]);
    }
}

}  // namespace fh
