/*
 * Builds the card table's screen and takes a game from sitting down to the end of each hand. Start
 * lays out the scenery, the card engine, the header and the banner, then either restores a
 * recorded table or collects the entry fee. Both paths end in StartFirstDeal, which hands control
 * to the engine. After that, the rules engine inside `engine` is the source of scores and
 * contract, and the methods here copy them into labels, GS and the saved table record. GS::Inst
 * must exist before Start runs, because it is dereferenced there without a check.
 */
#include "table/playing_script.h"

#include <algorithm>

#include "core/gs.h"
#include "core/helpers.h"
#include "core/settlement.h"
#include "engine/score.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "screens/alert_ui.h"
#include "screens/fit_text.h"
#include "screens/popup.h"
#include "table/card_distribution.h"
#include "table/round_history.h"
#include "table/score_card.h"
#include "table/table_links.h"
#include "table/table_look.h"

namespace fh {

PlayingScript* PlayingScript::Inst = nullptr;

namespace {
Services& Svc() {
    return Runtime::Get().GetServices();
}
}  // namespace

PlayingScript::PlayingScript() : Node("Playing") {
    Inst = this;
    size = {kLogicalWidth, kLogicalHeight};
    isPlaying = true;
    // The constructor tolerates a missing game state; the building steps that Start runs do not.
    if (GS::Inst) GS::Inst->isPlayingScreen = true;
}

PlayingScript::~PlayingScript() {
    // Clears the pointer only while it still names this table, so destroying an old table after a
    // new one was constructed leaves the new one's pointer in place.
    if (Inst == this) Inst = nullptr;
}

// Children added later are drawn over earlier ones, so the order is wood, rim, felt, then the
// board, pot, seats and hint. Start relies on tableBG, BootAmountText and fourPlayers being set
// here.
void PlayingScript::BuildTable() {
    GS& gs = *GS::Inst;
    Node* wood = AddChild("wood");
    wood->size = size;
    wood->Image().tint = table::kWoodDark;
    Node* rim = AddChild("rim");
    rim->position = {0, -22};
    rim->size = {1268, 670};
    rim->Image().tint = table::kWood;
    rim->Image().cornerRadius = 70;
    tableBG = AddChild("tableBG");
    tableBG->position = {0, -22};
    tableBG->size = {1240, 644};
    tableBG->Image().cornerRadius = 58;
    // Without a resource service the felt has no picture and shows only the tint that Start gives
    // it.
    if (Resources* resources = Svc().resources) tableBG->Image().picture = resources->LoadPicture("felt.png");

    // The running scores and the contract, top left.
    Node* board = AddChild("scoreBoard");
    board->position = {-500, 266};
    board->size = {236, 84};
    board->Image().tint = table::kBadge;
    board->Image().cornerRadius = 16;
    AddLabel(*board, "usLabel", "US", look::kSmall, {-86, 20}, {50, 24}, Color::Rgb(0xCFD8DC));
    usScreenPoints = AddLabel(*board, "usScreenPoints", "0", look::kBody, {-36, 20}, {60, 28}, look::kGold);
    AddLabel(*board, "themLabel", "THEM", look::kSmall, {28, 20}, {60, 24}, Color::Rgb(0xCFD8DC));
    themScreenPoints =
        AddLabel(*board, "themScreenPoints", "0", look::kBody, {84, 20}, {60, 28}, look::kGold);
    usScreenPoints->Text().bold = themScreenPoints->Text().bold = true;
    contractText = AddLabel(*board, "contract", "", look::kSmall, {0, -18}, {224, 24});

    // The pot, where the entry fees gather.
    Node* chip = table::AddChip(*this, "potChip", 30);
    chip->position = {table::kPotAt.x - 40, table::kPotAt.y};
    // GatherChips sends the flying coins to this point, so they land exactly on the pot's own
    // chip. The chip sits 40 left of kPotAt and the amount's box is centred 40 right of it.
    _collectRef = chip->position;
    BootAmountText = AddLabel(*this, "BootAmountText", FormatNumber(gs._tableInfo.boot_amount), 22,
                              {table::kPotAt.x + 40, table::kPotAt.y}, {120, 28}, look::kGold);
    BootAmountText->Text().bold = true;
    BootAmountText->Text().align = HAlign::Left;

    for (int seat = 0; seat < 4; ++seat) {
        PlayerRend* rend = AddChild<PlayerRend>(seat);
        rend->position = table::kSeatAt[std::size_t(seat)];
        // The array index is the seat number, with the user at 0; partners, names and chip flights
        // are all looked up by it.
        fourPlayers[std::size_t(seat)] = rend;
    }

    turnHint = AddLabel(*this, "turnHint", "Your turn: double tap or swipe a card", look::kBody, {0, -138},
                        {640, 30}, look::kGold);
    turnHint->Text().bold = true;
    turnHint->active = false;
}

void PlayingScript::BuildHeader() {
    header = AddChild("header");
    header->position = {0, 336};
    header->size = {kLogicalWidth, 48};
    header->Image().tint = Color{0, 0, 0, 0.45f};
    // All the header's buttons share one handler, which tells them apart by the id each is created
    // with. An id changed here must change in OnHeaderButtonClick too.
    auto click = [this](const std::string& id) { OnHeaderButtonClick(id); };
    AddButton(*header, "exit", "Exit", {-584, 0}, {92, 36}, look::kButtonQuiet, click);
    AddLabel(*header, "boot", "Entry fee " + FormatNumber(GS::Inst->_tableInfo.boot_amount), look::kSmall,
             {-420, 0}, {200, 28}, look::kGold);
    scoreViewButton =
        AddButton(*header, "scoreCard", "Scores", {318, 0}, {104, 36}, look::kButtonQuiet, click);
    scoreViewButton->active = false;  // from the first scored hand on
    AddButton(*header, "history", "Tricks", {432, 0}, {104, 36}, look::kButtonQuiet, click);
    AddRoundButton(*header, "share", "↗", {520, 0}, 40, click);
    AddRoundButton(*header, "rateUs", "★", {566, 0}, 40, click);
    AddRoundButton(*header, "settings", "⚙", {612, 0}, 40, click);
    // Runs after the last button is added so that it reaches them all; children without a "label"
    // child, such as the entry fee text, keep their size.
    for (const auto& b : header->Children())
        if (Node* label = b->Child("label")) label->Text().size = 18;
}

void PlayingScript::Start() {
    GS& gs = *GS::Inst;
    // Taken before anything is built; an empty result means a new table, and the choice between
    // the two is made at the end of Start, once every node ResumeFrom writes to exists.
    const std::optional<TableRecord> resumed = gs.TakeResumedTable();
    gs.ResetScoreCard();  // a new table starts a new sheet
    PlayingPrefebParent = &PopupLayer();
    BuildTable();
    // The engine creates its piles in Build, so DackCard and WestDeck can be read only after that
    // call. The header is added later and therefore lies over the cards.
    engine = AddChild<CardDistribution>(*this);
    engine->Build(*this);
    DackCard = engine->deckCardRef;
    WestDeck = engine->westCardDeckRef;
    BuildHeader();

    GameTimerLabel = AddChild("GameTimerLabel");
    GameTimerLabel->position = {0, 24};
    GameTimerLabel->size = {620, 72};
    GameTimerLabel->Image().tint = Color{0, 0, 0, 0.62f};
    GameTimerLabel->Image().cornerRadius = 20;
    GameTimerText = AddLabel(*GameTimerLabel, "GameTimerText", "", 26, {0, 0}, {600, 40}, look::kGold);
    GameTimerText->Text().bold = true;

    // The entry fee's chips fly over the table and the banner, under the trick history and every
    // popup.
    chipLayer = AddChild("chipLayer");
    history = AddChild<RoundHistory>();

    // 1. the table's colour and card back
    tableBG->Image().tint = gs.TableColorForPlay;
    if (gs.TableDeck)
        for (Node* pile : {DackCard, WestDeck})
            for (const auto& child : pile->Children()) child->Image().picture = gs.TableDeck;
    // 2. with a banner advertisement the table keeps to the screen above it
    if (auto ads = TableLinks::Get().adsEnabled; ads && ads()) {
        // Shrinking to 93% about the centre frees 3.5% of the height at the top and at the bottom.
        // Moving up by that half puts the whole 7% at the bottom: for a height of 720 the shift
        // would be 25.2, leaving 50.4 free below.
        scale = {0.93f, 0.93f};
        position.y = kLogicalHeight * 0.07f / 2;
    }
    // 3. the seats and the fee
    RefreshSeats();
    BootAmountText->Text().text = FormatNumber(gs._tableInfo.boot_amount);
    // 4. fresh hand state for every seat
    PlayersData = {};
    // 5. the banner, then the fee a second later
    GameTimerLabel->active = true;
    // StartFirstDeal closes the banner by scaling its height to 0, so a shown banner needs its
    // full scale set.
    GameTimerLabel->scale = {1, 1};
    if (resumed) {
        ResumeFrom(*resumed);
    } else {
        GameTimerText->Text().text = "Welcome, The Game is Starting ..";
        Invoke("CollectBootAmount", 1.0, [this] { CollectBootAmount(); });
    }

    // The back action takes the same path as the Exit button, so it asks through the exit alert
    // too.
    Runtime::Get().sceneBack = [this] { OnHeaderButtonClick("exit"); };
}

// Puts a recorded table back between two hands. It takes no fee and does not count the game again,
// since it bypasses CollectBootAmount and goes to StartFirstDeal directly. It needs the labels,
// header and engine that Start has built.
void PlayingScript::ResumeFrom(const TableRecord& record) {
    GS& gs = *GS::Inst;
    // The fees were taken when the table first sat down: the pot is in the middle already.
    pot = PotOf(gs._tableInfo.boot_amount);
    BootAmountText->Text().text = FormatNumber(pot);
    // The new Game is constructed from the old one's deck before the assignment replaces it. The
    // bidder and score lines come from the record, the points from the table's settings.
    engine->game = Game(engine->game.deck(), record.Bidder_Turn, record.RoundScore, gs._tableInfo.points);
    for (const ScorePair& line : record.RoundScore)
        gs.RoundScore.push_back(PlayerScore{{line.us, line.them}});
    // One score line stands for one finished hand: three recorded lines give round 3 and a visible
    // Scores button, none gives round 0 and a hidden one.
    PlayingRound = int(record.RoundScore.size());
    const ScorePair totals = engine->game.totals();
    usFinalPoint = totals.us;
    themFinalPoint = totals.them;
    usScreenPoints->Text().text = std::to_string(usFinalPoint);
    themScreenPoints->Text().text = std::to_string(themFinalPoint);
    scoreViewButton->active = PlayingRound > 0;
    GameTimerText->Text().text = "Welcome back, your game goes on ..";
    Invoke("StartFirstDeal", 1.0, [this] { StartFirstDeal(); });
}

// Collects what a later run needs to take the table up again: fee, bidder, score lines and the
// seated players. Seats without a player keep the record's default entry, and without an engine
// the bidder and scores do too. A hand in progress is not part of it.
TableRecord PlayingScript::TableRecordNow() const {
    const GS& gs = *GS::Inst;
    TableRecord record;
    record.boot_amount = gs._tableInfo.boot_amount;
    if (engine) {
        record.Bidder_Turn = engine->game.Bidder_Turn();
        record.RoundScore = engine->game.RoundScore();
    }
    for (std::size_t seat = 0; seat < 4 && seat < gs._playersUIInfo.size(); ++seat)
        if (const PlayerRef& player = gs._playersUIInfo[seat].info)
            record.seats[seat] = {player->id, player->username, player->chip};
    return record;
}

// Seats beyond the end of the player list are left as they were.
void PlayingScript::RefreshSeats() {
    GS& gs = *GS::Inst;
    for (std::size_t seat = 0; seat < 4; ++seat)
        if (seat < gs._playersUIInfo.size()) fourPlayers[seat]->SetData(gs._playersUIInfo[seat]);
}

// Takes the fee from every seated player, saves, and only then starts the chip animation. The
// money is settled before the first chip moves, so the flight is for show and the pot label
// catches up in GatherChips.
void PlayingScript::CollectBootAmount() {
    GS& gs = *GS::Inst;
    gs.PlaySFX(2);
    GameTimerText->Text().text = "Collecting Entry Fees..";
    const std::size_t seated = std::min<std::size_t>(gs._playersUIInfo.size(), 4);
    std::array<SeatChips, 4> seats{};
    // TakeEntryFees works on plain copies of id and chips; an empty seat keeps a default entry,
    // and its result is skipped in the loop below.
    for (std::size_t seat = 0; seat < seated; ++seat)
        if (PlayerRef player = gs._playersUIInfo[seat].info) seats[seat] = {player->id, player->chip};
    seats = TakeEntryFees(seats, gs._tableInfo.boot_amount);
    for (std::size_t seat = 0; seat < seated; ++seat) {
        PlayerRef player = gs._playersUIInfo[seat].info;
        if (!player) continue;
        player->chip = seats[seat].chip;
        if (seat == 0) {
            gs._profileInfo.myInfo = player;
            // The record high is compared with the chips left after the fee, not with those held
            // before it.
            if (player->chip > player->highChip) player->highChip = player->chip;
        } else {
            // A robot that has just paid goes to the end of the roster.
            auto& roster = gs._profileInfo.RoboPlayerDetails;
            auto it = std::find(roster.begin(), roster.end(), player);
            if (it != roster.end()) {
                // Erasing invalidates the iterator, but `player` holds its own reference for the
                // push. With a roster of A, B, C, a paying B leaves A, C, B. A robot not on the
                // roster is not added.
                roster.erase(it);
                roster.push_back(player);
            }
        }
    }
    // The game is counted in the same save as the fee: a kill between the two loses neither. The
    // table is recorded in it too, so a run ended before the first hand's end can take it up again.
    ++gs._profileInfo.userStatistic.totalGamePlay;
    // The loop above has already written the reduced chips, so the record holds the amounts after
    // the fee. Staging has to come before SaveData to be part of that save.
    StageTableRecord(*Svc().store, TableRecordNow());
    gs.SaveData();
    RefreshSeats();

    // Every seat's chip flies to the deck, then one after another into the pot.
    for (int seat = 0; seat < 4; ++seat) {
        Node* chip = table::AddChip(*chipLayer, "coin_" + std::to_string(seat), 40);
        chip->scale = {0.75f, 0.75f};
        chip->position = fourPlayers[std::size_t(seat)]->position;
        CoinsList.push_back(chip);
        Tween& move = chip->DOMove(DackCard->position, 1.0);
        // All four flights start together and last one second, so the last one started stands for
        // them all and GatherChips runs once.
        if (seat == 3) move.OnComplete([this] { GatherChips(); });
    }
}

// Sends the coins from the deck to the pot 0.1 seconds apart. Each landing sets the pot from its
// index rather than adding to it: with a fee of 50 the label reads 50, 100, 150, 200. The fourth
// landing schedules the deal.
void PlayingScript::GatherChips() {
    const double boot = GS::Inst->_tableInfo.boot_amount;
    const Vec2 collect = _collectRef;
    for (std::size_t j = 0; j < CoinsList.size(); ++j) {
        Node* chip = CoinsList[j];
        // `chip`, `j` and `boot` are captured by value because the callback runs long after the
        // loop and this method have ended.
        chip->DOMove(collect, 0.5).SetDelay(0.1 * double(j + 1)).OnComplete([this, chip, j, boot] {
            chip->Destroy();
            pot = boot * double(j + 1);
            BootAmountText->Text().text = FormatNumber(pot);
            if (j + 1 == 4) Invoke("StartFirstDeal", 1.0, [this] { StartFirstDeal(); });
        });
    }
}

void PlayingScript::StartFirstDeal() {
    // The coins were destroyed as they landed, so these pointers must not be used again. After a
    // resume the list is already empty.
    CoinsList.clear();
    GameTimerLabel->DOScale({1, 0}, 0.25).OnComplete([this] { GameTimerLabel->active = false; });
    // The counts are set before the engine is asked to deal, so every seat's 10 is in place when
    // CardassignToPlayer starts.
    for (TablePlayerInfo& p : PlayersData) p.desideCardCount = 10;
    engine->CardassignToPlayer();
}

void PlayingScript::ShowCounter(Node* counterText, bool on) {
    // The seat hands out the number's text node, which sits inside a pill with its caption;
    // switching the parent shows or hides the whole pill.
    if (counterText && counterText->Parent()) counterText->Parent()->active = on;
}

// Keeps the flag and the on-screen hint in step, so changes of turn should go through here rather
// than set isMyTurn directly.
void PlayingScript::SetMyTurn(bool on) {
    isMyTurn = on;
    if (turnHint) turnHint->active = on;
}

void PlayingScript::UpdatePlayerHandCount(int seat) {
    // Ignores a bad seat number and a table without a hand, as the counts below are read from the
    // hand.
    if (seat < 0 || seat > 3 || !engine || !engine->HasHand()) return;
    const Hand& hand = engine->hand();
    const int partner = PartnerOf(seat);
    fourPlayers[std::size_t(seat)]->handCount->Text().text = std::to_string(hand.handCount(seat));
    // The contract is played by a pair, so its counter adds both partners' tricks and is written
    // at both seats. With 4 and 3 tricks and a contractBid() of 8, both show "7/8", while
    // `handCount` shows this seat's own 4.
    const int side = hand.handCount(seat) + hand.handCount(partner);
    const std::string text = std::to_string(side) + "/" + std::to_string(engine->contractBid());
    fourPlayers[std::size_t(seat)]->BidHandCount->Text().text = text;
    fourPlayers[std::size_t(partner)]->BidHandCount->Text().text = text;
}

void PlayingScript::ShowContract() {
    // A negative bid or bidder means there is nothing to show, and the line is emptied. The values
    // come from the engine's on-screen view rather than from the hand, so the text follows what
    // the table has revealed.
    if (!engine || engine->HighestBidderId() < 0 || engine->HighestBid() < 0) {
        contractText->Text().text = "";
        return;
    }
    const int seat = engine->HighestBidderId();
    const auto& seats = GS::Inst->_playersUIInfo;
    const std::string who = seat == 0 ? "You"
                                      : (std::size_t(seat) < seats.size() && seats[std::size_t(seat)].info
                                             ? seats[std::size_t(seat)].info->username
                                             : "");
    SetFittedText(*contractText, "Contract " + table::BidText(engine->HighestBid()) + " · " + who,
                  {look::kSmall, 12});
}

// Optional features come from TableLinks: without a rating link the store address is opened
// instead, and without a settings link only a log line is written. An unknown id does nothing
// beyond the click sound.
void PlayingScript::OnHeaderButtonClick(const std::string& id) {
    GS& gs = *GS::Inst;
    gs.PlaySFX(0);
    if (id == "share") {
        StartCoroutine(ShareTable());
    } else if (id == "rateUs") {
        if (auto rate = TableLinks::Get().rateApp)
            rate();
        else
            Runtime::Get().OpenAddress(gs.getShareRateUrl());
    } else if (id == "settings") {
        if (auto open = TableLinks::Get().openSettings)
            open(*PlayingPrefebParent);
        else
            LogInfo("the settings screen is not available");
    } else if (id == "scoreCard") {
        PlayingPrefebParent->AddChild<ScoreCard>(false);
    } else if (id == "history") {
        if (history) history->OpenPopup();
    } else if (id == "exit") {
        AlertUI::Show(AlertKind::ExitTable);
    }
}

Task PlayingScript::ShareTable() {
    // The screen is captured before the coroutine first waits, so the picture is of the moment of
    // the click. If capture or encoding fails, no file is written and the text is still shared.
    if (auto pixels = Runtime::Get().CaptureScreen())
        if (auto png = EncodePng(*pixels)) WriteFileAtomic(DataPath("screenshot.png"), *png);
    co_await NextFixedStep();
    GS& gs = *GS::Inst;
    Settings& settings = *Svc().settings;
    // The platform's sheet takes one text: the subject line, the message and the store page, and
    // the picture's file.
    const std::string subject =
        settings.GetString("app_display_name", "Five Hundred") + settings.GetString("app_version", "");
    const std::string text =
        subject + "\n" + gs._shareTxt + gs.getShareRateUrl() + "\n" + DataPath("/screenshot.png");
    if (Svc().device) Svc().device->Share(text, nullptr);
}

// Ends a hand that the rules engine has already scored: copies the scores out, records the table,
// opens the score card, then clears the seats for the next deal.
void PlayingScript::DeclareResult() {
    GS& gs = *GS::Inst;
    isPlaying = false;
    SetMyTurn(false);
    // The rules engine has scored the hand and put the line on its sheet.
    const Game& game = engine->game;
    if (game.hasHand()) {
        const Hand& hand = game.hand();
        LogInfo("US- " + std::to_string(hand.handCount(0) + hand.handCount(2)) + " THEM- " +
                std::to_string(hand.handCount(1) + hand.handCount(3)));
    }
    // Without a hand the score falls back to a default pair, and the quest check is skipped.
    const ScorePair handScore = game.hasHand() ? game.hand().score() : ScorePair{};
    if (game.hasHand() &&
        UserMadeOpenMisere(game.hand().HighestBid(), game.hand().HighestBidderId(), handScore))
        if (auto update = TableLinks::Get().updateQuest) update(QuestType::_InviteFriends, 1);
    usPoints = handScore.us;
    themPoints = handScore.them;
    const ScorePair totals = game.totals();
    usFinalPoint = totals.us;
    themFinalPoint = totals.them;
    // The sheet gets the running totals, not the hand's own points. If US scores 140 and its total
    // then reads 260, usPoints is 140 and this line holds 260.
    gs.RoundScore.push_back(PlayerScore{{totals.us, totals.them}});
    if (game.isGameOver()) {
        isGameOver = true;
        winner = game.winner();
    } else {
        // Every hand's end keeps the table for a run that ends before the game does; the game's
        // end removes it in the flush that pays it out.
        StageTableRecord(*Svc().store, TableRecordNow());
        gs.SaveProfileNow();
    }

    // Opened with true here and with false from the header's Scores button; by now the new line,
    // the totals and the game-over state are set.
    PlayingPrefebParent->AddChild<ScoreCard>(true);
    usScreenPoints->Text().text = std::to_string(usFinalPoint);
    themScreenPoints->Text().text = std::to_string(themFinalPoint);

    // Ready for the next hand.
    TableInfo& info = gs._tableInfo;
    info._isbided = false;
    info.extraThreeCardCount = 3;
    info._isThreeCardThrown = false;
    engine->selectThrowCounter = 3;
    // Must come before ShowContract below: once the result is declared the engine reports no bid
    // or bidder, and that is what empties the contract line.
    engine->ResultDeclared();
    for (PlayerRend* rend : fourPlayers) {
        rend->BidHandCount->Text().text = std::string("0/0");
        rend->handCount->Text().text = std::string(1, '0');
        rend->selectedBidImage->active = false;
        rend->miseres->active = false;
        rend->passMsg->active = false;
        ShowCounter(rend->BidHandCount, false);
        ShowCounter(rend->handCount, false);
        rend->SetGlow(false);
    }
    ShowContract();
    ++PlayingRound;
    scoreViewButton->active = true;
}

}  // namespace fh
