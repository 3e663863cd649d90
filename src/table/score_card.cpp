/*
 * Builds the score card over the table and settles a finished game. The constructor lays out the
 * panel, FillSheet lists the totals from GS, and then PlayingScript's isGameOver picks the branch:
 * DeclareWinner, or a line about the hand with Continue. DeclareWinner gathers plain values, has
 * SettleGame work out the result and writes it back in one place; winnerDeclared on the table
 * tells a later card that this game is already paid. Closing can hand control back to
 * CardDistribution, while Leave and Play Again go through a blocking overlay to another scene.
 */
#include "table/score_card.h"

#include <algorithm>
#include <cmath>

#include "core/gs.h"
#include "core/helpers.h"
#include "core/settlement.h"
#include "core/table_record.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "screens/alert_ui.h"
#include "screens/popup.h"
#include "table/card_distribution.h"
#include "table/playing_script.h"
#include "table/table_links.h"
#include "table/table_look.h"

namespace fh {

ScoreCard* ScoreCard::Inst = nullptr;

namespace {
constexpr Vec2 kBox{780, 580};
constexpr int kRowsShown = 7;
constexpr float kRowHeight = 32;
constexpr float kFirstRowY = 28;
constexpr float kListHeight = kRowsShown * kRowHeight;
// Centres the list so that its top line sits at kFirstRowY in the panel: 28 + 16 - 112 = -68 for
// the centre, and kTopRowY is 112 - 16 = 96, which brings the first line back to 28.
constexpr float kListCentreY = kFirstRowY + kRowHeight / 2 - kListHeight / 2;
constexpr float kTopRowY = kListHeight / 2 - kRowHeight / 2;  // in the list
const Color kStrike = Color::Rgb(0xE53935);

void ReportQuest(QuestType type, int value) {
    if (auto update = TableLinks::Get().updateQuest) update(type, value);
}

void PlayClip(const char* path) {
    if (!GS::Inst || !GS::Inst->isSound) return;
    Services& services = Runtime::Get().GetServices();
    if (GS::Inst->SFX && services.resources) GS::Inst->SFX->Play(services.resources->Sound(path));
}
}  // namespace

ScoresCell::ScoresCell(int hand, int usTotal, int themTotal, bool crossed) : Node("ScoresCell") {
    size = {640, kRowHeight};
    Node* number = AddLabel(*this, "hand", "Hand " + std::to_string(hand), look::kSmall, {-270, 0}, {110, 26},
                            Color::Rgb(0x90A4AE));
    number->Text().shadow = false;
    // The x positions match columnX in the ScoreCard constructor, so the totals stand under their
    // headings; change them together.
    us = AddLabel(*this, "us", std::to_string(usTotal), look::kBody, {-150, 0}, {160, 28});
    them = AddLabel(*this, "them", std::to_string(themTotal), look::kBody, {190, 0}, {160, 28});
    us->Text().bold = them->Text().bold = !crossed;
    if (crossed) us->Text().color = them->Text().color = Color::Rgb(0x9E9E9E);
    // A total that a later hand replaced is struck through, as on a paper score pad.
    redCheck0 = us->AddChild("redCheck0");
    redCheck1 = them->AddChild("redCheck1");
    for (Node* mark : {redCheck0, redCheck1}) {
        mark->size = {72, 3};
        mark->Image().tint = kStrike;
        mark->active = crossed;
    }
}

// Layout comes first, because FillSheet and DeclareWinner write into nodes made here. The open
// alerts are walked through a copy, so closing them cannot disturb the loop. Without GS the card
// still builds, with empty names and plain tiles for pictures.
ScoreCard::ScoreCard(bool afterHand) : Popup("ScoreCard", Inst, this), afterHand_(afterHand) {
    // Nothing else stays open over the score card.
    for (AlertUI* alert : std::vector<AlertUI*>(AlertUI::OpenAlerts())) alert->onCloseScreen();
    if (auto close = TableLinks::Get().closeSettings) close();

    _blurBG->Image().tint.a = 0;
    _rect = AddPanel(*this, "_rect", kBox);
    _rect->scale = {0, 0};
    // The card's first layer: a celebration shows behind every score, name and badge, never over one.
    particle = _rect->AddChild("particle");
    particle->position = {0, 120};
    particle->Particles().color = look::kGold;
    particle->active = false;
    AddLabel(*_rect, "title", "Score Card", look::kTitle, {0, 250}, {kBox.x - 60, 48}, look::kGold)
        ->Text()
        .bold = true;

    const auto& seats = GS::Inst ? GS::Inst->_playersUIInfo : std::vector<TablePlayerUIInfo>{};
    const float columnX[2] = {-150, 190};
    const char* sides[2] = {"US", "THEM"};
    for (int side = 0; side < 2; ++side) {
        AddLabel(*_rect, std::string("side_") + sides[side], sides[side], 26, {columnX[side], 200}, {200, 32},
                 look::kGold)
            ->Text()
            .bold = true;
        winMsgImg[std::size_t(side)] =
            table::AddBadge(*_rect, "winMsgImg_" + std::to_string(side), "", {columnX[side], 62}, {150, 32});
        winMsgImg[std::size_t(side)]->active = false;
    }
    for (int seat = 0; seat < 4; ++seat) {
        // Partners share a side: seats 0 and 2 are US, 1 and 3 THEM. Seats 0 and 1 go left of
        // their column's middle and 2 and 3 right, so seat 2 stands at -150 + 62 = -88.
        const int side = seat % 2;
        const float x = columnX[side] + (seat < 2 ? -62.f : 62.f);
        Node* picture = _rect->AddChild("playerProfileImg_" + std::to_string(seat));
        picture->position = {x, 146};
        picture->size = {52, 52};
        picture->Image().cornerRadius = 10;
        const TablePlayerUIInfo* info =
            std::size_t(seat) < seats.size() ? &seats[std::size_t(seat)] : nullptr;
        if (info && info->pp)
            picture->Image().picture = info->pp;
        else
            picture->Image().tint = Color::Rgb(0x546E7A);
        playerProfileImg[std::size_t(seat)] = picture;
        playerName[std::size_t(seat)] =
            AddLabel(*_rect, "playerName_" + std::to_string(seat),
                     info && info->info ? info->info->username : "", 14, {x, 106}, {120, 20});
    }
    Node* rule = _rect->AddChild("rule");
    rule->position = {20, 84};
    rule->size = {660, 2};
    rule->Image().tint = look::kPanelEdge;

    scores = _rect->AddChild("scores");
    scores->position = {0, kListCentreY};
    scores->size = {640, kListHeight};
    PointerPart& pointer = scores->Pointer();
    // Moves are measured from where the drag began, so dragging past an end and back returns to
    // the same line. An upward drag of 64 adds 64 to the offset, which is two lines further down
    // the sheet.
    pointer.onDragBegin = [this](Vec2 at) {
        dragFromY_ = ScreenToLayout(at).y;
        dragFromScroll_ = scroll_;
    };
    pointer.onDragMove = [this](Vec2 at) { ScrollTo(dragFromScroll_ + ScreenToLayout(at).y - dragFromY_); };
    pointer.onWheel = [this](float notches) { ScrollTo(scroll_ - notches * kRowHeight); };
    payoutText = AddLabel(*_rect, "payout", "", look::kBody, {0, -196}, {kBox.x - 80, 30}, look::kGold);
    payoutText->Text().bold = true;

    auto click = [this](const std::string& id) { OnButtonClick(id); };
    continueButton = AddButton(*_rect, "close", "Continue", {0, -246}, {220, 56}, look::kButton, click);
    leaveButton = AddButton(*_rect, "leave", "Leave", {-140, -246}, {220, 56}, look::kButtonQuiet, click);
    playAgainButton =
        AddButton(*_rect, "playAgain", "Play Again", {140, -246}, {220, 56}, look::kButton, click);
    leaveButton->active = playAgainButton->active = false;

    loading = AddChild("loading");
    loading->size = {kLogicalWidth, kLogicalHeight};
    loading->Image().tint = Color{0, 0, 0, 0.72f};
    // The overlay covers the screen and takes the input during the one-second wait before the
    // scene changes.
    loading->blocksInput = true;
    AddLabel(*loading, "message", "", look::kBody, {0, 0}, {700, 40}, look::kGold)->Text().bold = true;
    loading->active = false;

    FillSheet();
    PlayingScript* table = PlayingScript::Inst;
    // A finished game takes this branch even when the card was opened after a hand. Autoplay's
    // timed close is set in the other branch, so it does not dismiss the final result.
    if (table && table->isGameOver) {
        leaveButton->active = playAgainButton->active = true;
        continueButton->active = false;
        DeclareWinner();
    } else if (afterHand_) {
        if (table) {
            auto signedText = [](int v) { return (v > 0 ? "+" : "") + std::to_string(v); };
            std::string line =
                "US " + signedText(table->usPoints) + "  ·  THEM " + signedText(table->themPoints);
            const CardDistribution* cd = CardDistribution::Inst;
            if (cd && cd->HighestBidderId() >= 0 && cd->HighestBid() >= 0) {
                const int seat = cd->HighestBidderId();
                // The sign of the bidding side's hand points tells whether the contract was made:
                // with seat 1 bidding and THEM at -4, the line says failed. Zero counts as failed
                // too.
                const bool made = (seat % 2 == 0 ? table->usPoints : table->themPoints) > 0;
                const std::string who =
                    seat == 0 ? std::string("Your") : playerName[std::size_t(seat)]->Text().text + "'s";
                line = who + " " + table::BidText(cd->HighestBid()) + (made ? " made" : " failed") + "  ·  " +
                       line;
            }
            payoutText->Text().text = line;
            payoutText->Text().color = Color::Rgb(0xCFD8DC);
        }
        // onCloseScreen cancels this when the card is closed sooner.
        if (TableAutoplay()) Invoke("autoplay", 1.0, [this] { OnButtonClick("close"); });
    }

    _rect->DOScale({1, 1}, 0.35).SetEase(Ease::OutBack);
    _blurBG->DOFade(look::kBackdrop.a, 0.3);
    OpenScreen([this] { OnButtonClick("close"); });
}

void ScoreCard::FillSheet() {
    scores->DestroyChildren();
    const std::vector<PlayerScore> sheet = GS::Inst ? GS::Inst->RoundScore : std::vector<PlayerScore>{};
    const int n = int(sheet.size());
    // score[0] is the US total and score[1] the THEM total; a missing entry reads as 0. With three
    // hands the first two lines are crossed out, and a single line never is.
    for (int i = 0; i < n; ++i) {
        const std::vector<int>& line = sheet[std::size_t(i)].score;
        scores->AddChild<ScoresCell>(i + 1, line.size() > 0 ? line[0] : 0, line.size() > 1 ? line[1] : 0,
                                     n > 1 && i < n - 1);
    }
    maxScroll_ = float(std::max(0, n - kRowsShown)) * kRowHeight;
    // DestroyChildren has already removed any old thumb, so the pointer to it must go as well.
    scrollThumb_ = nullptr;
    if (n > kRowsShown) {
        // Where the lines shown are in the whole sheet, and that there is more of it.
        Node* track = scores->AddChild("scrollTrack");
        track->position = {scores->size.x / 2 + 8, 0};
        track->size = {4, kListHeight};
        track->Image().tint = Color{1, 1, 1, 0.12f};
        track->Image().cornerRadius = 2;
        scrollThumb_ = track->AddChild("scrollThumb");
        scrollThumb_->size = {4, std::max(24.f, kListHeight * float(kRowsShown) / float(n))};
        scrollThumb_->Image().tint = look::kGold.WithAlpha(0.8f);
        scrollThumb_->Image().cornerRadius = 2;
    }
    // Opens at the newest hands. The call is needed on a short sheet too, because ScrollTo is what
    // places the rows.
    ScrollTo(maxScroll_);
    if (n == 0)
        AddLabel(*scores, "empty", "No hand scored yet", look::kBody, {0, kFirstRowY - 60 - kListCentreY},
                 {500, 30});
}

void ScoreCard::ScrollTo(float offset) {
    scroll_ = std::clamp(offset, 0.f, maxScroll_);
    // The list moves by whole lines, so every line shown is whole and none spills out of the box.
    const int top = int(std::lround(scroll_ / kRowHeight));
    int i = 0;
    for (const auto& child : scores->Children()) {
        // The scroll track is a child of the same node, so it is skipped and i counts rows alone.
        auto* row = dynamic_cast<ScoresCell*>(child.get());
        if (!row) continue;
        row->position = {0, kTopRowY - float(i - top) * kRowHeight};
        row->active = i >= top && i < top + kRowsShown;
        ++i;
    }
    if (scrollThumb_) {
        // The thumb exists only with more than seven lines, so maxScroll_ is above zero here. With
        // ten lines travel is 33.6, and the thumb runs from 33.6 at the first line to -33.6 at the
        // largest offset, 96.
        const float travel = (kListHeight - scrollThumb_->size.y) / 2;
        scrollThumb_->position = {0, travel - 2 * travel * float(top * kRowHeight) / maxScroll_};
    }
}

void ScoreCard::ShowResult() {
    PlayingScript* table = PlayingScript::Inst;
    if (!table) return;
    // Side 0 is US; any other winner value is shown as a THEM win. This method changes the display
    // alone, so running it again pays nothing.
    const bool usWon = table->winner == 0;
    for (int side = 0; side < 2; ++side) {
        Node* msg = winMsgImg[std::size_t(side)];
        const bool won = (side == 0) == usWon;
        msg->Text().text = won ? "WINNER" : "LOSER";
        msg->Image().tint = won ? Color::Rgb(0x2E7D32) : Color::Rgb(0x8E2424);
        msg->active = true;
    }
    const double boot = GS::Inst ? GS::Inst->_tableInfo.boot_amount : 0;
    payoutText->Text().text = usWon ? "You won the game! +" + FormatNumber(WinnersShare(boot)) + " chips"
                                    : "THEM won the game. Better luck next time!";
    particle->active = usWon;
    if (usWon) particle->Burst(60, 150, 420, 1.6f);
}

namespace {

// The game's end as plain values, from the table and the profile.
SettlementInput SettlementOf(const PlayingScript& table, const GS& gs) {
    // Seats without a robot keep the default entry. myInfo must be set, since it is dereferenced
    // straight away.
    SettlementInput in;
    const PlayerDetail& me = *gs._profileInfo.myInfo;
    in.seats[0] = {me.id, me.chip};
    for (std::size_t seat = 1; seat < 4 && seat < gs._playersUIInfo.size(); ++seat)
        if (const PlayerRef& robot = gs._playersUIInfo[seat].info) in.seats[seat] = {robot->id, robot->chip};
    in.boot = gs._tableInfo.boot_amount;
    in.winner = table.winner;
    const UserStatistics& stats = gs._profileInfo.userStatistic;
    in.stats = {stats.totalGameWon, stats.totalGameLoss, stats.highestChipsLevel};
    in.levelTargets = LevelWinTargets();
    // The result is paid and counted once per game, however often the card is shown afterwards.
    in.alreadySettled = table.winnerDeclared;
    return in;
}

// Every effect of a settled game, in one place: the chips, the statistics, the level flag, the
// sound, the quests, the save.
void ApplySettlement(const Settlement& settlement, PlayingScript& table, GS& gs) {
    // Set first, so that a card built later passes alreadySettled to SettleGame.
    table.winnerDeclared = true;
    LogInfo("winner " + std::to_string(table.winner));
    LogInfo(settlement.usWon ? "win" : "loss");
    // Balances are replaced, not added to: the settlement was worked out from the chips read in
    // SettlementOf, so nothing may change them in between.
    gs._profileInfo.myInfo->chip = settlement.seats[0].chip;
    for (std::size_t seat = 1; seat < 4 && seat < gs._playersUIInfo.size(); ++seat)
        if (const PlayerRef& robot = gs._playersUIInfo[seat].info) robot->chip = settlement.seats[seat].chip;
    UserStatistics& stats = gs._profileInfo.userStatistic;
    stats.totalGameWon = settlement.stats.totalGameWon;
    stats.totalGameLoss = settlement.stats.totalGameLoss;
    stats.highestChipsLevel = settlement.stats.highestChipsLevel;
    if (settlement.writePendingLevel) {
        KeyValueStore& store = *Runtime::Get().GetServices().store;
        store.SetInt("pendingLevel", 0);
        store.Flush();
    }
    if (settlement.usWon)
        gs.PlaySFX(6);
    else
        PlayClip("sounds/lose.wav");
    for (const QuestReport& quest : settlement.quests) ReportQuest(quest.questType, quest.value);
    // Written at once: a closed or killed application never loses a finished game, and the
    // unfinished table goes in the same flush as the payout, so it is paid once.
    ForgetTableRecord(*Runtime::Get().GetServices().store);
    gs.SaveProfileNow();
    table.RefreshSeats();
}

}  // namespace

void ScoreCard::DeclareWinner() {
    // The result is shown even when GS is absent or the game was settled before; the effects below
    // depend on settled.
    ShowResult();
    PlayingScript* table = PlayingScript::Inst;
    GS* gs = GS::Inst;
    if (!table || !gs) return;
    const Settlement settlement = SettleGame(SettlementOf(*table, *gs));
    if (settlement.settled) ApplySettlement(settlement, *table, *gs);
}

void ScoreCard::OnButtonClick(const std::string& id) {
    GS* gs = GS::Inst;
    if (gs) gs->PlaySFX(0);
    if (id == "playAgain") {
        // leaving_ is shared by Play Again and Leave, so the first press wins and a second cannot
        // queue another scene change.
        if (leaving_ || !gs) return;
        // Checked before leaving_ is set, so a player short of chips can still leave. Chips equal
        // to the fee are enough.
        if (gs->_tableInfo.boot_amount > gs->_profileInfo.myInfo->chip) {
            AlertUI::Show(AlertKind::PlayAgainNoChips);
            return;
        }
        leaving_ = true;
        loading->Child("message")->Text().text = "Shuffling up a new game…";
        loading->active = true;
        loading->SetAsLastSibling();
        Invoke("LoadPlay", 1.0, [this] { LoadPlay(); });
    } else if (id == "leave") {
        if (leaving_) return;
        leaving_ = true;
        loading->Child("message")->Text().text = "Leaving the table…";
        loading->active = true;
        loading->SetAsLastSibling();
        Invoke("LoadDashboard", 1.0, [this] { LoadDashboard(); });
    } else if (id == "close") {
        onCloseScreen();
    }
}

void ScoreCard::LoadDashboard() {
    if (!GS::Inst) return;
    GS::Inst->LoadNextScene("Dashboard");
    GS::Inst->ResetScoreCard();
}

void ScoreCard::LoadPlay() {
    GS* gs = GS::Inst;
    if (!gs) return;
    gs->ResetScoreCard();
    // Robots pay every fee and are never paid: one that can no longer pay gives up its seat,
    // and the table is seated afresh.
    const double boot = gs->_tableInfo.boot_amount;
    bool reseat = false;
    // Starts at 1, because OnButtonClick has already compared the player's own chips. With a fee
    // of 500, a robot holding 499 forces new seating and one holding 500 keeps its seat.
    for (std::size_t seat = 1; seat < gs->_playersUIInfo.size(); ++seat)
        if (gs->_playersUIInfo[seat].info && gs->_playersUIInfo[seat].info->chip < boot) reseat = true;
    if (!reseat) {
        gs->LoadNextScene("Playing");
        return;
    }
    gs->LoadGameWithTableInfo();
    if (!gs->SeatingPending()) {  // refused: the toast has said why; the card stays
        // Both must be undone, or the overlay would go on blocking the card and leaving_ would
        // reject both buttons.
        loading->active = false;
        leaving_ = false;
    }
}

void ScoreCard::onCloseScreen() {
    // Continue, autoplay and the handler given to OpenScreen all end up here; stopping on a false
    // return keeps the engine call below from running twice for one card.
    if (!BeginClose()) return;
    ReleaseInst();  // a closing card is no longer the table's score card
    PlayingScript* table = PlayingScript::Inst;
    // While isPlaying is set, closing just removes the card and leaves the engine alone.
    if (table && !table->isPlaying && CardDistribution::Inst) CardDistribution::Inst->CardassignToPlayer();
    particle->active = false;
    if (GS::Inst) GS::Inst->PlaySFX(0);
    CancelInvoke("autoplay");
    // The buttons stop responding while the card shrinks, and an opening tween still running is
    // stopped so that the two do not both drive the scale.
    OpacityGroup().interactable = false;
    _rect->KillTweens();
    _blurBG->DOFade(0, 0.2);
    EndAfter(_rect->DOScale({0, 0}, 0.25).SetEase(Ease::InBack));
}

}  // namespace fh
