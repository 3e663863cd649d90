#include "table/player_rend.h"

#include "core/helpers.h"
#include "screens/fit_text.h"
#include "screens/look.h"
#include "table/table_look.h"

namespace fh {

namespace {
constexpr Vec2 kAvatar{84, 84};
constexpr TextFit kNameFit{17, 12}, kCoinFit{16, 12};
// The side seats sit 60 from the screen's edge: a plate this wide stays inside the table's rim.
constexpr float kPlateWidth = 120;
constexpr float kGlow = 110;

// A counter: a pill with a small caption and the number text, which is the node returned.
Node* AddCounter(Node& parent, const std::string& name, const std::string& caption, const std::string& text,
                 Vec2 at) {
    Node* pill = parent.AddChild(name + "_pill");
    pill->position = at;
    pill->size = {104, 28};
    pill->Image().tint = table::kBadge;
    pill->Image().cornerRadius = 14;
    Node* label = pill->AddChild("caption");
    label->position = {-20, 0};
    label->size = {60, 28};
    label->Text().text = caption;
    label->Text().size = 13;
    label->Text().color = Color::Rgb(0xCFD8DC);
    label->Text().shadow = false;
    Node* value = pill->AddChild(name);
    value->position = {30, 0};
    value->size = {48, 28};
    value->Text().text = text;
    value->Text().size = 18;
    value->Text().bold = true;
    value->Text().color = look::kGold;
    value->Text().shadow = false;
    pill->active = false;
    return value;
}
}  // namespace

PlayerRend::PlayerRend(int seatIndex) : Node("seat_" + std::to_string(seatIndex)), seat(seatIndex) {
    size = kAvatar;
    // The highlight is a halo around the picture's frame only: it stays on the table's felt and never
    // lies under the name, which keeps its own dark plate.
    glowObj = AddChild("glowObj");
    glowObj->size = {kGlow, kGlow};
    glowObj->Image().tint = table::kGlow.WithAlpha(0.9f);
    glowObj->Image().cornerRadius = 24;
    glowObj->active = false;

    Node* frame = AddChild("frame");
    frame->size = {98, 98};
    frame->Image().tint = look::kGold;
    frame->Image().cornerRadius = 18;
    profileImage = AddChild("profileImage");
    profileImage->size = kAvatar;

    Node* plate = AddChild("namePlate");
    plate->position = {0, -66};
    plate->size = {kPlateWidth, 44};
    plate->Image().tint = table::kBadge;
    plate->Image().cornerRadius = 10;
    NameText = AddChild("NameText");
    NameText->position = {0, -56};
    NameText->size = {kPlateWidth - 8, 22};
    NameText->Text().size = 17;
    NameText->Text().bold = true;
    coinText = AddChild("coinText");
    coinText->position = {0, -76};
    coinText->size = {kPlateWidth - 8, 20};
    coinText->Text().size = 16;
    coinText->Text().color = look::kGold;

    CardCountText = table::AddBadge(*this, "CardCountText", "0", {38, 38}, {30, 24}, Color::Rgb(0x0D47A1),
                                    {1, 1, 1, 1}, 15);

    // The seat's labels face the middle of the table: beside the top and bottom seats, under the
    // side ones.
    const bool side = seatIndex == 1 || seatIndex == 3;
    const Vec2 bubble = side ? Vec2{0, -112} : Vec2{116, 20};
    const Vec2 counter = side ? Vec2{0, -148} : Vec2{116, -20};
    selectedBidImage = table::AddBadge(*this, "selectedBidImage", "", bubble, {96, 36}, Color::Rgb(0xFFFFFF),
                                       look::kInk, 22);
    selectedBidImage->active = false;
    passMsg =
        table::AddBadge(*this, "passMsg", "pass", bubble, {96, 36}, Color::Rgb(0x455A64), {1, 1, 1, 1}, 20);
    passMsg->active = false;
    miseres =
        table::AddBadge(*this, "miseres", "", bubble, {136, 36}, Color::Rgb(0x6A1B9A), {1, 1, 1, 1}, 19);
    miseres->active = false;
    joker = AddChild("joker");  // the letter of the last bid: read when the contract settles
    joker->active = false;
    joker->Text().text = "";
    handCount = AddCounter(*this, "handCount", "Tricks", "0", counter);
    BidHandCount = AddCounter(*this, "BidHandCount", "Bid", "0/0", counter);
}

void PlayerRend::SetData(const TablePlayerUIInfo& info) {
    profileImage->Image().picture = info.pp;
    profileImage->Image().tint = info.pp ? Color{1, 1, 1, 1} : Color::Rgb(0x546E7A);
    SetFittedText(*NameText, info.info ? info.info->username : "", kNameFit);
    SetFittedText(*coinText, FormatNumber(info.info ? info.info->chip : 0), kCoinFit);
}

void PlayerRend::playerCardCounter(int n) {
    CardCountText->Text().text = std::to_string(n);
}

void PlayerRend::SetGlow(bool on) {
    glowObj->active = on;
}

}  // namespace fh
