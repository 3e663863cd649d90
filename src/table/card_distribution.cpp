/*
 * Runs a hand at the table from the deal to the last trick, keeping the card objects in step with
 * the rules engine's Game. Bids, discards and plays go through ApplyMove first, and cards leave a
 * hand only after the engine accepts. Control passes along delayed Invoke calls and coroutines:
 * deal, SelectNextBid, SettleContract, kitty, discards, then NextCardThrow for each play until
 * DestroyCards ends the trick or the hand. The engine runs ahead of the animation, so shown_
 * limits what the accessors tell and trickPending_ holds a finished trick until its last card has
 * landed.
 */
#include "table/card_distribution.h"

#include <algorithm>
#include <map>

#include "base/random.h"
#include "core/gs.h"
#include "core/helpers.h"
#include "engine/hand_record.h"
#include "platform/files.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "robots/robot_move.h"
#include "screens/popup.h"
#include "table/bid_selection.h"
#include "table/card_cell.h"
#include "table/playing_script.h"
#include "table/round_history.h"
#include "table/score_card.h"
#include "table/table_look.h"

namespace fh {

CardDistribution* CardDistribution::Inst = nullptr;

// Returns a reference to one flag shared by the whole process, so the same call both reads and
// sets it.
bool& TableAutoplay() {
    static bool on = false;
    return on;
}

namespace {

// A card held by a seat: the user's face up and playable by hand, a robot's face down.
void DressForSeat(CardCell& cell, int seat) {
    // The cell must already hold its card, since ShowFace and MakeUserCard read it, and the size
    // comes first because the hit area is cut from it. A robot's card simply stays face down, as
    // it was created.
    if (seat == 0) {
        cell.SetCardSize(table::kUserCardSize);
        cell.ShowFace();
        cell.MakeUserCard();
    } else {
        cell.SetName("robo_card");
        cell.SetCardSize(table::kRobotCardSize);
    }
}

Random& Rng() {
    return *Runtime::Get().GetServices().random;
}
double Now() {
    return Runtime::Get().GameTime();
}
// Dereferences without a check, so GS::Inst must exist before the table is built and for as long
// as it runs.
GS& Gs() {
    return *GS::Inst;
}

// Row spacing by the number of cards in the row.
float UserSpacing(int n) {
    // The step shrinks as the row grows, so the length changes little: 10 cards span 9 × 40 = 360
    // and 13 span 12 × 31 = 372.
    if (n >= 13) return 31;
    if (n >= 11) return 35;
    if (n == 10) return 40;
    if (n == 9) return 45;
    if (n == 8) return 50;
    if (n == 7) return 55;
    return 60;
}
float RobotSpacing(int n) {
    if (n >= 11) return 11;
    if (n == 10) return 15;
    if (n == 9) return 17;
    if (n == 8) return 19;
    if (n == 7) return 22;
    return 24;
}

const Color kTrumpTint = HexToColor("8FE6FFFF");
const Color kGreyTint = HexToColor("B8B8B8FF");
const Color kGreyTrumpTint = HexToColor("67A5B7FF");

void SortCardList(std::vector<CardCell*>& cells) {
    // Sorts the objects only; the engine's hand keeps its own order, so objects must be matched to
    // its cards by FindCell, not by index.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const CardCell* a, const CardCell* b) { return SortsBefore(a->_card, b->_card); });
}

}  // namespace

CardDistribution::CardDistribution(PlayingScript& table) : Node("CardDistribution"), table_(table) {
    Inst = this;
    LoadDeckFromGS();
}

CardDistribution::~CardDistribution() {
    if (Inst == this) Inst = nullptr;
}

// Any seat other than 1, 2 or 3 gives the user's list. The reference is to the list itself, so
// callers add and erase through it.
std::vector<CardCell*>& CardDistribution::SeatCards(int seat) {
    switch (seat) {
        case 1:
            return RoboCards1;
        case 2:
            return RoboCards2;
        case 3:
            return RoboCards3;
        default:
            return UserCards;
    }
}

void CardDistribution::Build(Node& tableRoot) {
    // The piles first, then the hands, then the table area, so a card in flight or in the trick is
    // drawn over every hand.
    deckCardRef = tableRoot.AddChild("DackCard");
    deckCardRef->position = table::kDeckAt;
    for (int i = 0; i < 3; ++i) {
        Node* back = deckCardRef->AddChild("deck_" + std::to_string(i));
        back->size = {70, 98};
        back->position = {float(i) * 2.5f, float(i) * 2.5f};
        back->Image().picture = table::CardBack();
        back->Image().cornerRadius = 6;
    }
    westCardDeckRef = tableRoot.AddChild("WestDeck");
    westCardDeckRef->position = table::kDiscardAt;
    for (int i = 0; i < 2; ++i) {
        Node* back = westCardDeckRef->AddChild("discard_" + std::to_string(i));
        back->size = {50, 70};
        back->rotation.z = float(i) * 14 - 8;
        back->Image().picture = table::CardBack();
        back->Image().cornerRadius = 5;
    }
    // The discard pile stays hidden until cards have been put away, and is hidden again at each
    // new deal.
    westCardDeckRef->active = false;

    for (int seat = 0; seat < 4; ++seat) {
        Node* hand = tableRoot.AddChild("hand_" + std::to_string(seat));
        hand->position = table::kHandAt[seat];
        hand->rotation.z = table::kSeatAngle[seat];
        // Only the user's hand gets this scale, which is why cards moving between a hand and the
        // trick area need their position and scale converted.
        if (seat == 0) hand->scale = {table::kUserHandScale, table::kUserHandScale};
        AllUserCardParent[seat] = hand;
    }

    DeckcardParent = tableRoot.AddChild("DeckcardParent");
    DeckcardParent->position = table::kTrickAreaAt;
    DeckcardParent->scale = {table::kTrickAreaScale, table::kTrickAreaScale};
    thrownCardRef = table::kThrowAt;

    throwHint = AddLabel(tableRoot, "throwHint", "Choose 3 cards to put away", look::kBody, {0, -138},
                         {600, 30}, look::kGold);
    throwHint->Text().bold = true;
    throwHint->active = false;
    throwButton = AddButton(tableRoot, "throw", "Put away", {430, -196}, {170, 54}, look::kButton,
                            [this](const std::string&) { OnThrowButton(); });
    throwButton->Button().interactable = false;
    throwButton->active = false;
}

// An unreadable name or a repeated card abandons the load and leaves game untouched, so a partly
// read deck is never used.
void CardDistribution::LoadDeckFromGS() {
    // The run's deck is the list of face pictures, shuffled in place deal after deal.
    const std::vector<Picture>& pictures = Gs().OneDeckCard;
    if (pictures.size() != std::size_t(kDeckSize)) return;  // the engine's own deck order then
    Deck deck;
    std::uint64_t seen[2] = {0, 0};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        CARD card;
        if (!card.setCardDetail(pictures[i].Name())) return;
        // Packs suit and value into one number that serves as a bit index over two 64-bit words.
        // Type 2 with value 5 gives 3 × 16 + 5 = 53, bit 53 of the first word; keys from 64 on
        // fall in the second. A bit already set means the card occurred before.
        const int key = (int(card.card_type) + 1) * 16 + card.card_value;
        if (key < 0 || key >= 128 || (seen[key / 64] >> (key % 64) & 1u)) return;
        seen[key / 64] |= std::uint64_t(1) << (key % 64);
        deck[i] = card;
    }
    game = Game(deck, -1, Gs()._tableInfo.points);
}

// Gives the hand only once the table has reached the stage asked for, so Shown's values must stay
// in the order of the stages. The accessors below turn a null into a neutral answer, such as a
// pass or no trump suit.
const Hand* CardDistribution::ShownHand(Shown stage) const {
    return shown_ >= stage && game.hasHand() ? &game.hand() : nullptr;
}

int CardDistribution::HighestBid() const {
    const Hand* h = ShownHand(Shown::Auction);
    return h ? h->HighestBid() : kPass;
}

int CardDistribution::HighestBidderId() const {
    const Hand* h = ShownHand(Shown::Auction);
    if (!h) return -1;
    // While nobody has bid, a pass is recorded as the highest bidder. After four passes the rules
    // engine clears the auction at once, but the table keeps showing the last pass so recorded
    // until it clears the seats a second later.
    if (h->phase() == Phase::Redeal && !h->bids().empty()) return h->bids().back().seat;
    return h->HighestBidderId();
}

bool CardDistribution::isMisere() const {
    const Hand* h = ShownHand(Shown::Auction);
    return h && h->isMisere();
}

bool CardDistribution::isOpenMisere() const {
    const Hand* h = ShownHand(Shown::Auction);
    return h && h->isOpenMisere();
}

CardType CardDistribution::Joker() const {
    // The engine can know the trump suit a second before SettleContract shows it; until then the
    // answer is CardType::N, so the table does not give it away.
    const Hand* h = ShownHand(Shown::Contract);
    return h ? h->Joker() : CardType::N;
}

bool CardDistribution::isRedJoker() const {
    const Hand* h = ShownHand(Shown::Contract);
    return h && h->isRedJoker();
}

bool CardDistribution::isBlackJoker() const {
    const Hand* h = ShownHand(Shown::Contract);
    return h && h->isBlackJoker();
}

int CardDistribution::contractBid() const {
    const Hand* h = ShownHand(Shown::Contract);
    return h ? h->contractBid() : 0;
}

// Starts a new Game on the given order and makes later deals use DealUnshuffled for as long as
// shuffleDeck_ stays false. The points so far carry over from _tableInfo.
void CardDistribution::UseFixedDeck(const Deck& deck) {
    game = Game(deck, -1, Gs()._tableInfo.points);
    shuffleDeck_ = false;
    shown_ = Shown::Nothing;
}

// Puts the shared picture list in the engine's deck order, so that LoadDeckFromGS in a later table
// continues from the same deck.
void CardDistribution::SyncDeckToGS() {
    std::vector<Picture>& pictures = Gs().OneDeckCard;
    if (pictures.size() != std::size_t(kDeckSize)) return;
    std::map<std::string, Picture> byName;
    for (const Picture& p : pictures) byName[p.Name()] = p;
    std::vector<Picture> ordered;
    for (const CARD& card : game.deck()) {
        auto it = byName.find(CardName(card));
        if (it == byName.end()) return;
        ordered.push_back(it->second);
    }
    // The new order is built aside and swapped in last; a card without a picture returns earlier
    // and leaves the old list whole.
    pictures = std::move(ordered);
}

// The one gateway through which this class changes the game. A refusal is logged and handed back,
// so a caller must test ok() before it moves or removes any card object.
MoveOutcome CardDistribution::ApplyMove(const Move& move) {
    const MoveOutcome out = game.Apply(move);
    if (!out.ok()) {
        LogWarning("move refused: " + std::string(ToString(out.result())));
        return out;
    }
    if (out.redeal() || out.handScored()) {
        // A completed hand leaves its record, also for a player to attach to a report.
        nlohmann::ordered_json record = HandRecord(game);
        AppendLineKeepingLast(DataPath("hands.jsonl"), JsonText(record), kKeptHands, kKeptHandsSlack,
                              &handLines_);
        // The text line is written before this, because the move empties record.
        records_.push_back(std::move(record));
    }
    return out;
}

nlohmann::ordered_json CardDistribution::HandRecords() const {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& r : records_) all.push_back(r);
    // A hand still in progress is added as it stands. One that is over is already in records_, and
    // the over() test keeps it from being listed twice.
    if (game.hasHand() && !game.hand().over()) all.push_back(HandRecord(game));
    return all;
}

// Converts a node's world position into the trick area's own coordinates. The result is right only
// for children of DeckcardParent, so a card must be moved there before it flies to such a point.
Vec2 CardDistribution::AreaPoint(const Node& node) const {
    return DeckcardParent->WorldMatrix().Inverse().Apply(node.WorldPosition());
}

// Both tests matter: a card the user has played keeps index 0 and is ruled out only by no longer
// being in UserCards.
bool CardDistribution::IsUserCard(const CardCell& cell) const {
    return cell._card._deckindex == 0 &&
           std::find(UserCards.begin(), UserCards.end(), &cell) != UserCards.end();
}

// Returns null when no object in the list shows the card, which each caller has to allow for.
CardCell* CardDistribution::FindCell(std::vector<CardCell*>& cells, const CARD& card) {
    for (CardCell* c : cells)
        if (SameCard(c->_card, card)) return c;
    return nullptr;
}

// One pass lights the given seat and darkens the others, so two seats never glow together.
void CardDistribution::Highlight(int seat) {
    for (int s = 0; s < 4; ++s)
        if (table_.fourPlayers[s]) table_.fourPlayers[s]->SetGlow(s == seat);
}

// ---------------------------------------------------------------------------------------------
// The deal

void CardDistribution::CardassignToPlayer() {
    // A finished game deals nothing, whoever asks (the score card's close, the back key).
    if (table_.isGameOver || game.isGameOver()) return;
    // A running hand is never dealt over, so a second request during play has no effect.
    if (game.hasHand() && !game.hand().over()) return;
    table_.isPlaying = true;
    bidRound = 0;
    thrownCardRef = table::kThrowAt;
    // The engine deals before any object is cleared, so when it refuses, the cards on the table
    // stay where they are.
    if (!(shuffleDeck_ ? game.CardassignToPlayer(Rng()) : game.DealUnshuffled())) return;
    SyncDeckToGS();
    // The seat lists hold plain pointers to the children of these containers. Both must be emptied
    // together, or the lists would point at destroyed cards.
    for (Node* container : AllUserCardParent) container->DestroyChildren();
    for (auto* list : {&UserCards, &RoboCards1, &RoboCards2, &RoboCards3, &userTempCard}) list->clear();
    _DeckCARDCELLlist.clear();
    SelectedCards.clear();
    trickPending_ = false;
    collectedTricks = 0;
    TableInfo& info = Gs()._tableInfo;
    info._isbided = false;
    info.extraThreeCardCount = 3;
    info._isThreeCardThrown = false;
    selectThrowCounter = 3;
    isCardThrown = false;
    deckCardRef->scale = {1, 1};
    westCardDeckRef->active = false;
    // From here the accessors report the auction, while the contract stays withheld until
    // SettleContract.
    shown_ = Shown::Auction;
    Bidder_Turn = game.Bidder_Turn();
    First_Turn = Bidder_Turn;
    LogInfo("Bidder_Turn " + std::to_string(Bidder_Turn));
    if (table_.history) table_.history->Reset();
    totalcard_dist = 0;
    _first = First_Turn;
    CardDistributToPlayer();
}

void CardDistribution::CardDistributToPlayer() {
    // Only 28 backs fly, seven to a seat, to stand for the whole deal. The real card objects
    // appear in setUserDealCard after the last one.
    if (totalcard_dist >= 4 * 7) {
        Invoke("setUserDealCard", 0.3, [this] { setUserDealCard(); });
        return;
    }
    const int seat = _first;
    CardCell* back = DeckcardParent->AddChild<CardCell>();
    back->SetName("deal_back");
    back->position = AreaPoint(*deckCardRef);
    back->SetCardSize(seat == 0 ? table::kUserCardSize : table::kRobotCardSize);
    Node& target = *AllUserCardParent[seat];
    // The back is a child of the trick area but should land at the size cards have in the hand, so
    // it takes the ratio of the two scales: a hand at 1.2 and an area at 0.8 give 1.5.
    const float k = target.WorldScale().x / DeckcardParent->WorldScale().x;
    back->DOMove(AreaPoint(target), 0.2);
    back->DORotate({0, 0, table::kSeatAngle[seat]}, 0.2);
    back->DOScale({k, k}, 0.2);
    userTempCard.push_back(back);
    _first = (_first + 1) % 4;
    ++totalcard_dist;
    Invoke("CardDistributToPlayer", 0.1, [this] { CardDistributToPlayer(); });
    // _first already names the next seat here, so an even value means that seat 1 or 3 has just
    // been served: every second card makes the sound.
    if (_first % 2 == 0) back->PlayDealSound();
}

void CardDistribution::setUserDealCard() {
    // The flying backs belong to the trick area, not to the hands, so they are removed here, just
    // as the real cards take their place.
    for (CardCell* c : userTempCard) c->Destroy();
    userTempCard.clear();
    for (int seat = 0; seat < 4; ++seat) {
        for (const CARD& card : hand().player_cards(seat)) {
            CardCell* cell = AllUserCardParent[seat]->AddChild<CardCell>();
            cell->SetCard(card);
            DressForSeat(*cell, seat);
            SeatCards(seat).push_back(cell);
        }
    }
    SetPosition();
    SetRoboCardPosition();
    Invoke("StartBidSelection", 0.5, [this] { StartBidSelection(); });
}

// Lays a row out around the middle of its container, and is run again whenever the row gains or
// loses a card. Every cell in the list is moved, so a card on its way out must be erased from it
// first.
void CardDistribution::setRawCards(std::vector<CardCell*>& row, float Y, bool user) {
    const int n = int(row.size());
    const float d = user ? UserSpacing(n) : RobotSpacing(n);
    for (int i = 0; i < n; ++i) {
        CardCell* cell = row[std::size_t(i)];
        // A new layout takes over from any arrival still under way.
        cell->KillTweens();
        if (cell->rotation != Vec3{}) cell->DORotate({}, 0.4);
        // Counts from the middle of the row: three cards at a step of 60 go to -60, 0 and 60, and
        // ten at 40 run from -180 to 180.
        cell->DOMove({d * (float(i) - float(n - 1) / 2), Y}, 0.4);
        // Done from left to right, this draws each card over its left neighbour. That leaves a
        // strip of width d in sight, which is the part that takes input; the last card is open in
        // full.
        cell->SetAsLastSibling();
        if (user) cell->SetHitWidth(i + 1 < n ? d : cell->size.x);
    }
}

void CardDistribution::SetPosition() {
    setRawCards(UserCards, -10, true);
}

// A robot's row is laid out up to 13 cards, the ten dealt plus the three of the kitty.
void CardDistribution::SetRoboCardPosition() {
    for (int seat = 1; seat < 4; ++seat)
        if (SeatCards(seat).size() <= 13) setRawCards(SeatCards(seat), 0, false);
}

// The counts come from the engine's hands, not from the objects, so they are right even while
// cards are still flying.
void CardDistribution::updatePlayersCardCount() {
    if (!game.hasHand()) return;
    for (int seat = 0; seat < 4; ++seat)
        if (table_.fourPlayers[seat])
            table_.fourPlayers[seat]->playerCardCounter(hand().player_cards(seat).size());
}

// ---------------------------------------------------------------------------------------------
// The auction

void CardDistribution::StartBidSelection() {
    bidRound = 0;
    StartCoroutine(SelectNextBid(First_Turn));
}

// Handles one step of the auction and is started again by BidSelected after each accepted bid. The
// engine's phase picks the branch: all passed, contract settled, or another bid due. biderId does
// not decide who bids, since SeatToAct replaces it.
Task CardDistribution::SelectNextBid(int biderId) {
    int seat = biderId >= 4 ? 0 : biderId;
    const Hand& h = hand();
    bidRound = h.bidRound();
    if (h.phase() == Phase::Redeal) {
        // Without a word the hands would just vanish and be dealt again.
        Gs().ShowToastMsg("All passed: new deal", 2);
        // The pause leaves the last pass in view before the seats are cleared.
        co_await WaitRealtime(1);
        RestartAfterAllPassed();
        co_return;
    }
    if (h.phase() == Phase::Discard) {
        co_await WaitRealtime(1);
        SettleContract();
        co_return;
    }
    if (h.phase() != Phase::Auction) co_return;
    seat = h.SeatToAct();
    Highlight(seat);
    // BidSelected checks the awaited seat before accepting a choice, so both values are set before
    // the box opens or a robot answers.
    awaitingBid_ = true;
    awaitedSeat_ = seat;
    if (seat != 0) {
        co_await WaitRealtime(Rng().Range(1.f, 2.f));
        BidSelected(ChooseRobotMove(hand(), Rng()).bid, seat);
    } else {
        co_await WaitRealtime(Rng().Range(1.f, 1.5f));
        UserSelectedBid();
    }
}

void CardDistribution::BidSelected(int bid, int id) {
    if (!AwaitingBidFrom(id)) return;  // one choice per turn, and only from the awaited seat
    MoveOutcome out = ApplyMove(Move::MakeBid(id, bid));
    if (!out.ok()) {
        // A refused choice never stalls the auction: the user chooses again, a robot passes.
        if (id == 0) {
            UserSelectedBid();
            return;
        }
        bid = kPass;
        out = ApplyMove(Move::MakeBid(id, bid));
        if (!out.ok()) return;
    }
    // Cleared only after the engine has accepted a bid. If it were cleared earlier, the user's
    // second try after a refusal would be dropped by the check at the top.
    awaitingBid_ = false;
    ShowBidAt(id, bid);
    StartCoroutine(SelectNextBid(id + 1));
}

// A bid first hides the pass text, then a misère and a contract bid each hide the other's label. A
// pass returns early and leaves the seat's bid labels as they were.
void CardDistribution::ShowBidAt(int seat, int bid) {
    PlayerRend* rend = table_.fourPlayers[seat];
    if (!rend) return;
    if (bid == kPass) {
        rend->passMsg->Text().text = "Pass";
        rend->passMsg->active = true;
        return;
    }
    rend->passMsg->active = false;
    if (IsMisereBid(bid)) {
        rend->miseres->Text().text = bid == kMisere ? "Misère" : "OpenMisère";
        rend->miseres->active = true;
        rend->selectedBidImage->active = false;
        rend->joker->Text().text = "NT";
    } else {
        rend->miseres->active = false;
        rend->selectedBidImage->Text().text = table::BidText(bid);
        rend->selectedBidImage->Text().color =
            table::IsRedSymbol(table::BidSuit(bid)) ? look::kRed : look::kInk;
        rend->selectedBidImage->active = true;
        rend->joker->Text().text = std::string(BidLetter(bid));
    }
}

void CardDistribution::UserSelectedBid() {
    const Hand& h = hand();
    std::string highest = "No bids yet";
    // Testing the bidder alone is not enough: while everyone so far has passed, a seat is already
    // recorded as highest bidder but the bid is still -1.
    if (h.HighestBid() >= 0 && h.HighestBidderId() >= 0) {
        const auto& seats = Gs()._playersUIInfo;
        const int who = h.HighestBidderId();
        const std::string name = who == 0 ? "you"
                                          : (std::size_t(who) < seats.size() && seats[std::size_t(who)].info
                                                 ? seats[std::size_t(who)].info->username
                                                 : "");
        highest = "Highest bid: " + table::BidText(h.HighestBid()) + " (" + name + ")";
    }
    // The box lives in the popup layer and not under the table, so its callback looks up Inst at
    // the time of the choice instead of keeping a pointer to this table.
    PopupLayer().AddChild<BidSelection>(h.HighestBid(), highest, [](int bid) {
        if (Inst) Inst->BidSelected(bid, 0);
    });
    KickAutoplay();
}

void CardDistribution::SettleContract() {
    const Hand& h = hand();
    const int contractor = h.HighestBidderId();
    // Must come before the calls below: until the stage is Contract, Joker() answers N and
    // contractBid() answers 0.
    shown_ = Shown::Contract;
    UpdateUserCards(true);
    LogInfo(std::string("final ") + (Joker() == CardType::N ? "" : std::string(1, SuitLetter(Joker()))));
    for (int seat = 0; seat < 4; ++seat) {
        PlayerRend* rend = table_.fourPlayers[seat];
        if (seat == contractor) {
            rend->BidHandCount->Text().text = "0/" + std::to_string(contractBid());
            PlayingScript::ShowCounter(rend->BidHandCount, true);
        }
        // The defenders sit on either side of the contractor: for contractor 2 these are seats 3
        // and (2 + 3) % 4 = 1. The partner gets no counter here.
        if (seat == (contractor + 1) % 4 || seat == (contractor + 3) % 4)
            PlayingScript::ShowCounter(rend->handCount, true);
        if (seat != contractor) rend->selectedBidImage->active = false;
        rend->passMsg->active = false;
        rend->passMsg->Text().text = "pass";
    }
    // The user's turn comes only from trick play; until the first lead no card may go.
    table_.SetMyTurn(false);
    // The kitty and discard steps that follow take the contractor from this field, so it has to be
    // set before ExtraThree starts them.
    Gs()._tableInfo.higherBidderIndex = contractor;
    table_.ShowContract();
    ExtraThree(contractor);
    Highlight(contractor);
}

void CardDistribution::RestartAfterAllPassed() {
    for (int seat = 0; seat < 4; ++seat) {
        PlayerRend* rend = table_.fourPlayers[seat];
        rend->SetGlow(false);
        AllUserCardParent[seat]->DestroyChildren();
        SeatCards(seat).clear();
        rend->passMsg->active = false;
        rend->passMsg->Text().text = "pass";
        rend->selectedBidImage->active = false;
        rend->miseres->active = false;
    }
    // With the stage back at Nothing, the accessors report no bids while the table stands empty
    // until the next deal.
    shown_ = Shown::Nothing;
    Invoke("CardassignToPlayer", 1.0, [this] { CardassignToPlayer(); });
}

// ---------------------------------------------------------------------------------------------
// The kitty

void CardDistribution::ExtraThree(int) {
    // The rules engine has put the three kitty cards at the end of the contractor's hand.
    Invoke("ExtraThreeCardDistribute", 1.0, [this] { ExtraThreeCardDistribute(); });
}

// Brings in one kitty card per call and calls itself again 0.3 later, with extraThreeCardCount
// counting from 3 to 0. The call that finds 0 sorts the user's row, lays out all hands and passes
// on to the discards.
void CardDistribution::ExtraThreeCardDistribute() {
    TableInfo& info = Gs()._tableInfo;
    const int contractor = info.higherBidderIndex;
    if (info.extraThreeCardCount <= 0) {
        SortCardList(UserCards);
        SetPosition();
        SetRoboCardPosition();
        UpdateUserCards(true);
        Invoke("ThrowWestCard", contractor == 0 ? 0.8 : 2.0, [this] { ThrowWestCard(); });
        return;
    }
    const CardList& cards = hand().player_cards(contractor);
    // The kitty sits at the end of the contractor's 13 cards, so counts of 3, 2 and 1 pick the
    // entries 12, 11 and 10.
    const int entry = info.extraThreeCardCount + 9;
    Node& container = *AllUserCardParent[contractor];
    CardCell* cell = container.AddChild<CardCell>();
    if (entry < cards.size()) cell->SetCard(cards[entry]);
    // Expresses the deck's place in the hand's own turned and scaled space, so the card sets out
    // from the pile although it is already a child of the hand.
    cell->position = container.WorldMatrix().Inverse().Apply(deckCardRef->WorldPosition());
    cell->rotation = {0, 0, -table::kSeatAngle[contractor]};  // as the table area lies
    DressForSeat(*cell, contractor);
    cell->DORotate({}, 0.8);
    cell->DOMove({}, 0.8);
    SeatCards(contractor).push_back(cell);
    --info.extraThreeCardCount;
    Invoke("ExtraThreeCardDistribute", 0.3, [this] { ExtraThreeCardDistribute(); });
    if (_first % 2 == 0) cell->PlayDealSound();
}

void CardDistribution::ThrowWestCard() {
    if (Gs()._tableInfo.higherBidderIndex == 0)
        BeginDiscardChoice();
    else
        RobotDiscards();
}

void CardDistribution::BeginDiscardChoice() {
    // A fresh choice: nothing raised, the button waits for exactly three.
    SelectedCards.clear();
    selectThrowCounter = 3;
    for (CardCell* c : UserCards) c->isUp = false;
    throwButton->Button().interactable = false;
    throwButton->active = true;
    throwHint->Text().text = "Choose 3 cards to put away";
    throwHint->active = true;
    // True while the choice is open, not once it is done: until OnThrowButton resets it, taps
    // raise or lower cards and swipes are ignored.
    isCardThrown = true;
    KickAutoplay();
}

// selectThrowCounter holds the places still free, so together with SelectedCards.size() it makes
// 3. After three cards it is 0, and tapping a fourth does nothing until a raised one is lowered.
void CardDistribution::ChoiceTap(CardCell& cell) {
    Gs()._tableInfo._isbided = true;
    if (cell.isUp) {
        std::erase(SelectedCards, &cell);
        cell.isUp = false;
        ++selectThrowCounter;
        RaiseCard(cell, false);
    } else if (selectThrowCounter != 0) {
        SelectedCards.push_back(&cell);
        cell.isUp = true;
        --selectThrowCounter;
        RaiseCard(cell, true);
    }
    throwButton->Button().interactable = SelectedCards.size() == 3;
    throwHint->Text().text = "Choose 3 cards to put away · " + std::to_string(SelectedCards.size()) + " of 3";
}

void CardDistribution::RaiseCard(CardCell& cell, bool up) {
    // Only the height moves; the row keeps the card's place.
    const float from = cell.position.y;
    const float to = from + (up ? 20.f : -20.f);
    CardCell* c = &cell;
    cell.DOValue(from, to, 0.15, [c](float y) { c->position.y = y; }).SetEase(Ease::OutExpo);
}

void CardDistribution::OnThrowButton() {
    if (!isCardThrown || SelectedCards.size() != 3) return;  // exactly three go, never fewer
    std::array<CARD, 3> cards{};
    for (int i = 0; i < 3; ++i) cards[std::size_t(i)] = SelectedCards[std::size_t(i)]->_card;
    const MoveOutcome out = ApplyMove(Move::MakeDiscard(0, cards));
    // A refusal changes nothing on screen: the cards stay raised and the button stays live, so the
    // user can choose others.
    if (!out.ok()) return;
    Gs().PlaySFX(0);
    // The loop walks SelectedCards, so erasing from UserCards does not disturb it. The card must
    // be out of the row before SetPosition, which would otherwise stop its flight and lay it back
    // in the hand.
    for (CardCell* cell : SelectedCards) {
        std::erase(UserCards, cell);
        FlyAway(*cell, 2.0, 1.3, true);
    }
    SelectedCards.clear();
    SetPosition();
    throwButton->active = false;
    throwButton->Button().interactable = false;
    throwHint->active = false;
    isCardThrown = false;
    westCardDeckRef->active = true;
    if (out.partnerDropped()) PartnerDropCards(2);
    // The delay outlasts the flights of 2.0, so play starts with the discards and any dropped hand
    // out of the way.
    Invoke("DeckDeActive", 2.5, [this] { DeckDeActive(); });
}

// Sends a card to the discard pile, fading as it goes, and lets it destroy itself. The caller must
// take it out of its seat list, because the pointer there would soon be stale.
void CardDistribution::FlyAway(CardCell& cell, double flight, double destroyAfter, bool turnOver) {
    // Stops a row layout still under way, which would pull against the flight, and then removes
    // the hit area so that the departing card takes no input.
    cell.KillTweens();
    cell.MakeInert();
    // Hands are turned towards their seats; the table area is not, so the card keeps its look.
    const float turned = cell.rotation.z + (cell.Parent() ? cell.Parent()->rotation.z : 0.f);
    // The move comes before DOMove because AreaPoint gives coordinates of the trick area. It also
    // takes the card out of the hand's container, whose children may be destroyed.
    cell.SetParent(DeckcardParent, true);
    cell.rotation = {0, 0, turned};
    cell.SetAsLastSibling();
    cell.DOMove(AreaPoint(*westCardDeckRef), flight);
    if (turnOver) {
        cell.DORotate({0, 180, 0}, 0.8);
        CardCell* c = &cell;
        // Halfway through the 0.8 turn the card stands edge on, so the change from face to back is
        // not seen.
        cell.Invoke("turn", 0.4, [c] { c->ShowBack(); });
        cell.DOScale(cell.scale * 0.8f, 0.8);
    } else {
        cell.DORotate({}, 0.8);
    }
    cell.DOFade(0, 0.8);
    CardCell* c = &cell;
    // The fade is over at 0.8, so the card is already invisible when destroyAfter, 1.0 or 1.3,
    // cuts the longer flight short.
    cell.Invoke("destroy", destroyAfter, [c] { c->Destroy(); });
    cell.PlayThrowSound();
}

// Does for a robot contractor what BeginDiscardChoice and OnThrowButton do for the user, without
// raising cards first.
void CardDistribution::RobotDiscards() {
    const int contractor = Gs()._tableInfo.higherBidderIndex;
    Move move = ChooseRobotMove(hand(), Rng());
    MoveOutcome out = ApplyMove(move);
    if (!out.ok()) {  // refused: the first three cards held go
        const CardList& held = hand().player_cards(contractor);
        if (held.size() < 3) return;
        move = Move::MakeDiscard(contractor, {held[0], held[1], held[2]});
        out = ApplyMove(move);
        if (!out.ok()) return;
    }
    std::vector<CardCell*>& cells = SeatCards(contractor);
    // move holds whichever discards the engine accepted, the robot's choice or the fallback, so
    // the objects taken away match the engine's hand.
    for (const CARD& card : move.discards) {
        CardCell* cell = FindCell(cells, card);
        if (!cell) continue;
        std::erase(cells, cell);
        FlyAway(*cell, 1.5, 1.0, false);
    }
    SetRoboCardPosition();
    westCardDeckRef->active = true;
    if (out.partnerDropped()) PartnerDropCards(PartnerOf(contractor));
    Invoke("DeckDeActive", 2.5, [this] { DeckDeActive(); });
}

// Clears the partner's cards from the table after a discard whose outcome says the partner
// dropped. The list is emptied after the loop, since FlyAway does not touch it.
void CardDistribution::PartnerDropCards(int partnerId) {
    std::vector<CardCell*>& cells = SeatCards(partnerId);
    for (CardCell* cell : cells) FlyAway(*cell, 2.0, 1.0, false);
    cells.clear();
    updatePlayersCardCount();
}

void CardDistribution::DeckDeActive() {
    LogInfo("++++++++++ Done ++++++++++++++");
    // A height of 0 makes the pile vanish without destroying it; the next deal sets the scale back
    // to 1.
    deckCardRef->scale = {5, 0};
    // This opens play: CardCell::ThrowCard and CardKeyPress both turn the user's cards down until
    // it is set.
    Gs()._tableInfo._isThreeCardThrown = true;
    Invoke("StartFirstTurn", 1.0, [this] { StartFirstTurn(); });
}

// ---------------------------------------------------------------------------------------------
// Trick play

void CardDistribution::StartFirstTurn() {
    // Drops another start that may still be waiting, so that trick play does not begin twice.
    CancelInvoke("StartFirstTurn");
    First_Turn = HighestBidderId();
    StartCoroutine(NextCardThrow(First_Turn));
}

// Takes one step of trick play, and is started when a card has landed, when a trick has been
// cleared away and at the first lead. It either collects a finished trick, lets a robot play or
// opens the user's turn.
Task CardDistribution::NextCardThrow(int id) {
    (void)id;  // the rules engine knows the seat to act, seats without cards passed over
    // Has to come before the phase test. After the last card the engine may already have scored
    // the hand, and the phase test alone would leave that trick lying uncollected.
    if (trickPending_) {
        LogInfo("=====ROUND OVER======");
        co_await WaitSeconds(Rng().Range(0.5f, 0.6f));
        trickPending_ = false;
        const int winner = trickWinner_;
        DestroyFourDeckCardWithAnimation(winner);
        table_.UpdatePlayerHandCount(winner);
        co_return;
    }
    if (!game.hasHand() || hand().phase() != Phase::Play) co_return;
    const int seat = hand().SeatToAct();
    Highlight(seat);
    if (seat != 0) {
        co_await WaitSeconds(Rng().Range(0.2f, 0.4f));
        table_.SetMyTurn(false);
        // Four cards on the table make a full trick, so no fifth is added before they have been
        // cleared.
        if (_DeckCARDCELLlist.size() < 4) RobotThrowCard(seat);
    } else {
        if (Gs().isVibrate) Runtime::Get().GetServices().device->Vibrate();
        Gs().PlaySFX(1);
        table_.SetMyTurn(true);
        // Greys the cards that the rules do not allow on the current trick and clears card_btn on
        // them, which taps, swipes and keys all test.
        UpdateUserCards(false);
        KickAutoplay();
    }
}

void CardDistribution::UpdateUserCards(bool isReset) {
    // A reset makes every card look playable, and so does an empty trick, where there is no card
    // to follow. That alone lets nothing go, since the input handlers also need isMyTurn.
    const bool all = isReset || !game.hasHand() || hand().DeckCardlist().empty();
    for (CardCell* cell : UserCards) {
        const bool trump = IsTrumpColoured(cell->_card, Joker());
        const bool playable =
            all || IsPlayable(hand().player_cards(0), hand().DeckCardlist(), hand().Joker(), cell->_card);
        cell->card_btn = playable;
        cell->SetTint(playable ? (trump ? kTrumpTint : Color{1, 1, 1, 1})
                               : (trump ? kGreyTrumpTint : kGreyTint));
    }
}

// A tap raises or lowers a card during the discard choice; during play the first tap only records
// its time and the second throws the card.
void CardDistribution::OnCardTap(CardCell& cell) {
    const double now = Now();
    if (isCardThrown) {
        // While the three discards are chosen, only the user's own hand cards answer.
        if (IsUserCard(cell)) {
            ChoiceTap(cell);
            cell.lastTimeClick = now;
        }
        return;
    }
    if (!cell.card_btn || !table_.isMyTurn || cell._card._deckindex != 0) return;
    // Times are in seconds: taps at 10.0 and 10.3 throw the card, while one at 10.5 counts as a
    // new first tap. lastTimeClick starts far in the past, so a card's very first tap cannot pass
    // for a double one.
    if (now - cell.lastTimeClick < 0.4) {
        cell.ThrowCard();
        return;
    }
    KeyValueStore& store = *Runtime::Get().GetServices().store;
    const int showCount = store.GetInt("showCount", 0);
    const int draw = Rng().Range(0, 10);
    // The hint appears on a random share of single taps, only once _Count is above 3. showCount is
    // kept in the store and allows five showings, at counts 0 to 4.
    if (draw <= 3 && showCount <= 4 && Gs()._Count > 3) {
        store.SetInt("showCount", showCount + 1);
        Gs().ShowToastMsg("Double tap or Swipe to throw card.", 2);
    }
    ++Gs()._Count;
    cell.lastTimeClick = now;
}

void CardDistribution::OnCardSwipe(CardCell& cell) {
    if (isCardThrown) return;
    if (cell.card_btn && table_.isMyTurn && cell._card._deckindex == 0) cell.ThrowCard();
}

// Answers with the gesture that works at this moment, or None so that the keyboard passes the card
// over. During play it is a swipe, because a single tap would not throw the card.
KeyPress CardDistribution::CardKeyPress(const CardCell& cell) const {
    if (isCardThrown) return IsUserCard(cell) ? KeyPress::Tap : KeyPress::None;
    const bool playable = cell.card_btn && table_.isMyTurn && IsUserCard(cell) && GS::Inst &&
                          GS::Inst->_tableInfo._isThreeCardThrown;
    return playable ? KeyPress::Swipe : KeyPress::None;
}

void CardDistribution::UserThrowCard(CardCell& cell, int id) {
    // The turn and the ownership are checked again here, because autoplay calls ThrowCard
    // directly, without the tests made for taps and swipes.
    if (id != 0 || !table_.isMyTurn || !IsUserCard(cell)) return;
    const MoveOutcome out = ApplyMove(Move::MakePlay(0, cell._card));
    if (!out.ok()) return;
    // The turn is over the moment the card goes: no second card can follow it.
    table_.SetMyTurn(false);
    // The engine closes the trick at once, while the card has yet to fly. The result is kept for
    // the NextCardThrow that follows its landing.
    if (out.trickComplete()) {
        trickPending_ = true;
        trickWinner_ = out.trickWinner();
    }
    cell._card._deckindex = 0;
    _DeckCARDCELLlist.push_back(&cell);
    cell.MakeInert();
    cell.SetCardSize(table::kPlayedCardSize);
    cell.PlayThrowSound();
    // The card must leave the row before SetPosition below, which kills the tweens of every card
    // in the row and would bring this one back to the hand.
    std::erase(UserCards, &cell);
    cell.KillTweens();
    // Keeps the card's place on screen while its parent changes, so the flight starts where the
    // user let go of it.
    cell.SetParent(DeckcardParent, true);
    cell.SetAsLastSibling();
    cell.rotation = {};
    cell.SetTint(IsTrumpColoured(cell._card, Joker()) ? kTrumpTint : Color{1, 1, 1, 1});
    cell.DORotate({}, 0.43).SetDelay(0.07).SetEase(Ease::OutExpo);
    cell.DOScale({1, 1}, 0.5);
    CardCell* c = &cell;
    // The landing drives the game on: ChangeParent starts NextCardThrow, so the next seat waits
    // until this card has arrived.
    cell.DOMove(thrownCardRef[0], 0.5).OnComplete([this, c] { ChangeParent(*c, 0); });
    SetPosition();
    // Takes the grey off the cards that could not be played to this trick.
    UpdateUserCards(true);
    updatePlayersCardCount();
}

void CardDistribution::RobotThrowCard(int id) {
    if (hand().player_cards(id).empty()) {
        table_.DeclareResult();
        return;
    }
    const Move move = ChooseRobotMove(hand(), Rng());
    std::vector<CardCell*>& cells = SeatCards(id);
    CardCell* cell = FindCell(cells, move.card);
    // A card without an object on the table counts as refused without asking the engine, so the
    // engine never plays a card that cannot be shown.
    MoveOutcome out = cell ? ApplyMove(move) : MoveOutcome(MoveResult::NotInHand);
    if (!out.ok()) {  // the rule's choice was refused: the first card the rules allow goes
        const CardList playable = hand().PlayableCards(id);
        // The object is looked up before the move is applied, for the same reason: with none to
        // show, the engine's hand is left unchanged.
        cell = playable.empty() ? nullptr : FindCell(cells, playable[0]);
        if (!cell) return;
        out = ApplyMove(Move::MakePlay(id, playable[0]));
        if (!out.ok()) return;
    }
    if (out.trickComplete()) {
        trickPending_ = true;
        trickWinner_ = out.trickWinner();
    }
    cell->ShowFace();
    cell->SetName("played_" + CardName(cell->_card));
    if (IsTrumpColoured(cell->_card, Joker())) cell->SetTint(kTrumpTint);
    cell->KillTweens();
    // Unlike the user's card, this one does not keep its place in the row: the position set next
    // starts it from the middle of the robot's hand.
    cell->SetParent(DeckcardParent, false);
    cell->position = AreaPoint(*AllUserCardParent[id]);
    cell->scale = {1, 1};
    cell->SetAsLastSibling();
    cell->SetCardSize(table::kPlayedCardSize);
    // Taken out before SetRoboCardPosition lays the row out again, so the new layout does not stop
    // the flight.
    std::erase(cells, cell);
    cell->rotation = {};
    CardCell* c = cell;
    // Cards from the two side seats come to lie crosswise, turned by 90 degrees; the card from
    // seat 2 lies upright like the user's.
    if (id == 1 || id == 3) {
        cell->DORotate({0, 0, 90}, 0.43).SetDelay(0.07).SetEase(Ease::OutExpo);
        cell->DOMove(thrownCardRef[id], 0.6).OnComplete([this, c, id] { ChangeParent(*c, id); });
    } else {
        cell->DORotate({}, 0.43).SetDelay(0.07);
        cell->DOMove(thrownCardRef[id], 0.5).OnComplete([this, c, id] { ChangeParent(*c, id); });
    }
    // Marks the card with the seat that played it. OnCardTap and OnCardSwipe act only on index 0,
    // so a robot's card does not answer during play.
    cell->_card._deckindex = std::int8_t(id);
    _DeckCARDCELLlist.push_back(cell);
    cell->PlayThrowSound();
    SetRoboCardPosition();
    updatePlayersCardCount();
}

// Runs when a played card lands: it fixes the card on its exact spot and starts the next step. For
// seat 3 the id passed is 4, which does no harm because NextCardThrow does not use it.
void CardDistribution::ChangeParent(CardCell& cell, int id) {
    cell.SetParent(DeckcardParent, false);
    cell.position = thrownCardRef[id];
    StartCoroutine(NextCardThrow(id + 1));
}

void CardDistribution::DestroyFourDeckCardWithAnimation(int win_id) {
    First_Turn = win_id;
    // collectedTricks counts the tricks already cleared, so it is also the index of the one being
    // cleared now: 0 for the first. The bound keeps the lookup inside the engine's list.
    if (table_.history && collectedTricks < int(hand().tricks().size())) {
        const TrickRecord& trick = hand().tricks()[std::size_t(collectedTricks)];
        table_.history->addRoundCard(trick.plays, trick.winner);
    }
    ++collectedTricks;
    const Vec2 to = AreaPoint(*table_.fourPlayers[win_id]);
    for (CardCell* cell : _DeckCARDCELLlist) {
        cell->DOMove(to, 0.4);
        // A trick won by a robot shrinks to half size on its way, while one won by the user keeps
        // its size.
        if (win_id != 0) cell->DOScale({0.5f, 0.5f}, 0.4).SetEase(Ease::InExpo);
    }
    updatePlayersCardCount();
    StartCoroutine(DestroyCards(win_id));
}

Task CardDistribution::DestroyCards(int win_id) {
    // Slightly longer than the 0.4 flight, so the cards reach the winner before they are
    // destroyed.
    co_await WaitSeconds(0.5);
    for (CardCell* cell : _DeckCARDCELLlist) cell->Destroy();
    _DeckCARDCELLlist.clear();
    const Hand& h = hand();
    // A failed misère can end the hand with cards still held, so the remaining hands are cleared
    // as well. In both scored cases no further turn is started.
    if (h.phase() == Phase::Scored && h.misereFailed()) {
        table_.DeclareResult();
        for (int seat = 0; seat < 4; ++seat) {
            AllUserCardParent[seat]->DestroyChildren();
            SeatCards(seat).clear();
        }
    } else if (h.phase() == Phase::Scored) {
        table_.DeclareResult();
    } else {
        StartCoroutine(NextCardThrow(win_id));
    }
}

// ---------------------------------------------------------------------------------------------
// Autoplay: the robot rules choose for the user, through the user's own controls.

void CardDistribution::KickAutoplay() {
    // Called whenever a decision falls to the user: the bid box, the discard choice and a turn to
    // play. Cancelling first leaves at most one step waiting.
    if (!TableAutoplay()) return;
    CancelInvoke("autoplay");
    Invoke("autoplay", 0.3, [this] { AutoplayStep(); });
}

void CardDistribution::AutoplayStep() {
    // Checked again because 0.3 has passed since the kick, and the switch, the hand or the seat to
    // act may have changed.
    if (!TableAutoplay() || !game.hasHand()) return;
    const Hand& h = hand();
    if (h.over() || h.SeatToAct() != 0) return;
    // A choice the user's controls refuse falls back as a robot's does, so an autoplayed table
    // never waits on the user.
    if (BidSelection* box = BidSelection::Inst; box && !box->Chosen() && h.phase() == Phase::Auction) {
        // The box offers no second misère, which the robot rule may still answer.
        box->Choose(ChooseRobotMove(h, Rng()).bid);
        // A choice closes the box, so its address is compared with Inst before the pointer is used
        // again. If it is still open, the choice was not taken and a pass goes in instead.
        if (BidSelection::Inst == box && !box->Chosen()) box->Choose(kPass);
    } else if (isCardThrown && h.phase() == Phase::Discard) {
        const Move move = ChooseRobotMove(h, Rng());
        // Lowers whatever the user had already raised, so the count starts from none. The loop
        // walks a copy, because each tap erases a card from SelectedCards.
        for (CardCell* raised : std::vector<CardCell*>(SelectedCards)) raised->OnPointerClick();
        for (const CARD& card : move.discards)
            if (CardCell* cell = FindCell(UserCards, card)) cell->OnPointerClick();
        // Fills up to three with the first cards not yet raised, in case one of the chosen
        // discards had no object in the row.
        for (std::size_t i = 0; SelectedCards.size() < 3 && i < UserCards.size(); ++i)
            if (!UserCards[i]->isUp) UserCards[i]->OnPointerClick();
        if (throwButton->Button().interactable)
            if (auto click = throwButton->Button().onClick) click();
    } else if (table_.isMyTurn && h.phase() == Phase::Play) {
        const Move move = ChooseRobotMove(h, Rng());
        if (CardCell* cell = FindCell(UserCards, move.card)) cell->ThrowCard();
        // UserThrowCard ends the turn as soon as a card is accepted, so a turn still open means
        // the first choice did not go, and the first playable card is tried instead.
        if (table_.isMyTurn) {
            const CardList playable = h.PlayableCards(0);
            if (CardCell* cell = playable.empty() ? nullptr : FindCell(UserCards, playable[0]))
                cell->ThrowCard();
        }
    }
}

}  // namespace fh
