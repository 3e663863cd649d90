#pragma once
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/game.h"
#include "platform/node.h"
#include "platform/task.h"

namespace fh {

class CardCell;
class PlayingScript;

// The card engine on screen: it owns the table's game of the rules engine and animates it, one
// pending step at a time: the deal, the auction, the kitty, the tricks and their collection. Every
// move, the user's and the robots', goes to the rules engine first; only an accepted move is shown.
class CardDistribution : public Node {
public:
    static CardDistribution* Inst;
    explicit CardDistribution(PlayingScript& table);
    ~CardDistribution() override;

    // Creates the table area, the piles, the seat containers and the throw button under `table`.
    void Build(Node& tableRoot);

    Game game;
    bool HasHand() const { return game.hasHand(); }
    // Every deal from this deck order as it stands, unshuffled: a test's fixed deal.
    void UseFixedDeck(const Deck& deck);
    const Hand& hand() const { return game.hand(); }

    // --- scene references
    Node* DeckcardParent = nullptr;   // the table area: tricks and every card in flight
    Node* deckCardRef = nullptr;      // the deck pile
    Node* westCardDeckRef = nullptr;  // the pile put-away cards go to
    std::array<Node*, 4> AllUserCardParent{};
    std::array<Vec2, 4> thrownCardRef{};  // landing spots, in the table area
    Node* throwButton = nullptr;
    Node* throwHint = nullptr;

    // --- cards on screen
    std::vector<CardCell*> UserCards, RoboCards1, RoboCards2, RoboCards3, userTempCard;
    std::vector<CardCell*>& SeatCards(int seat);
    std::vector<CardCell*> _DeckCARDCELLlist;  // the trick on the table, in play order
    std::vector<CardCell*> SelectedCards;      // the user's raised cards, in the order raised

    // --- the table's view of the hand
    int Bidder_Turn = -1, First_Turn = -1, _first = 0, totalcard_dist = 0, bidRound = 0;
    // The auction and the contract as the table shows them, read from the rules engine: the
    // contract from the moment the table settles it on screen, and nothing once the hand's result
    // is declared or a hand that everybody passed is cleared.
    int HighestBid() const;
    int HighestBidderId() const;
    bool isMisere() const;
    bool isOpenMisere() const;
    CardType Joker() const;
    bool isRedJoker() const;
    bool isBlackJoker() const;
    int contractBid() const;
    // The hand's result is declared: the table shows no auction or contract until the next deal.
    void ResultDeclared() { shown_ = Shown::Nothing; }
    bool isCardThrown = false;  // the user is choosing the three discards
    int selectThrowCounter = 3;
    int collectedTricks = 0;

    // --- the deal
    void CardassignToPlayer();
    void CardDistributToPlayer();
    void setUserDealCard();
    void SetPosition();
    void SetRoboCardPosition();
    void setRawCards(std::vector<CardCell*>& row, float Y, bool user);
    void updatePlayersCardCount();

    // --- the auction
    void StartBidSelection();
    Task SelectNextBid(int biderId);
    // Records a bid of seat `id`: taken once, and only from the seat whose turn is awaited.
    void BidSelected(int bid, int id);
    void UserSelectedBid();
    bool AwaitingBidFrom(int seat) const { return awaitingBid_ && awaitedSeat_ == seat; }

    // --- the kitty
    void ExtraThree(int playerIndex);
    void ExtraThreeCardDistribute();
    void ThrowWestCard();
    void OnThrowButton();
    void PartnerDropCards(int partnerId);
    void DeckDeActive();

    // --- trick play
    void StartFirstTurn();
    Task NextCardThrow(int id);
    void UserThrowCard(CardCell& cell, int id);
    void RobotThrowCard(int id);
    void ChangeParent(CardCell& cell, int id);
    void UpdateUserCards(bool isReset);
    void OnCardTap(CardCell& cell);
    void OnCardSwipe(CardCell& cell);
    // What Enter does to one of the user's cards: a tap while the discards are chosen, a swipe (a
    // play) while it may be played; otherwise the keyboard passes it by.
    KeyPress CardKeyPress(const CardCell& cell) const;
    void DestroyFourDeckCardWithAnimation(int win_id);
    Task DestroyCards(int win_id);

    // --- hand records: every completed hand of this table, and the one in progress
    nlohmann::ordered_json HandRecords() const;
    // The user's seat moves by the robot rules if autoplay is on and a choice is awaited.
    void KickAutoplay();

private:
    friend class CardDistributionProbe;
    MoveOutcome ApplyMove(const Move& move);
    void RestartAfterAllPassed();
    void SettleContract();
    void ChoiceTap(CardCell& cell);
    void RaiseCard(CardCell& cell, bool up);
    void BeginDiscardChoice();
    void RobotDiscards();
    void ShowBidAt(int seat, int bid);
    void Highlight(int seat);
    void FlyAway(CardCell& cell, double flight, double destroyAfter, bool turnOver);
    Vec2 AreaPoint(const Node& node) const;  // a node's place in table-area units
    bool IsUserCard(const CardCell& cell) const;
    CardCell* FindCell(std::vector<CardCell*>& cells, const CARD& card);
    void SyncDeckToGS();
    void LoadDeckFromGS();
    void AutoplayStep();

    // How far the table has shown the hand it holds: its auction from the deal, its contract from
    // the settling on screen (a second after the rules engine settled it).
    enum class Shown : std::uint8_t { Nothing, Auction, Contract };
    const Hand* ShownHand(Shown stage) const;  // the hand, if shown at least that far

    PlayingScript& table_;
    Shown shown_ = Shown::Nothing;
    bool awaitingBid_ = false;
    int awaitedSeat_ = -1;
    bool trickPending_ = false;  // the last move completed a trick; it is collected next turn
    int trickWinner_ = -1;
    bool shuffleDeck_ = true;
    std::vector<nlohmann::ordered_json> records_;
    // hands.jsonl keeps the last 1,000 hands; it is cut back only once it holds 1,100, so that an
    // append is only an append nearly every time. Its line count, once counted, is kept here.
    static constexpr std::size_t kKeptHands = 1000, kKeptHandsSlack = 100;
    std::optional<std::size_t> handLines_;
};

// The table's autoplay switch for the user's seat; it lasts for the whole run.
bool& TableAutoplay();

}  // namespace fh
