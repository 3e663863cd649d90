#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/bid.h"
#include "engine/card_list.h"
#include "engine/score.h"
#include "engine/trick.h"

namespace fh {

// What a hand waits for. Redeal: everybody passed, the next deal is due.
enum class Phase : std::uint8_t { Auction, Discard, Play, Scored, Redeal };

// Why a move was refused; a refused move changes nothing.
enum class MoveResult : std::uint8_t {
    Ok,
    HandOver,     // the hand is scored or redealt
    WrongPhase,   // e.g. a card during the auction
    NotYourTurn,  // the seat is not the one awaited
    IllegalBid,   // neither a pass nor above the highest bid
    NotInHand,    // the card is not in the seat's hand
    NotPlayable,  // the follow-suit rule refuses the card
    BadDiscard,   // not exactly three different cards of the contractor's hand
};
std::string_view ToString(MoveResult result);
std::string_view ToString(Phase phase);

// One move of a seat, as the user or a robot makes it.
struct Move {
    enum class Kind : std::uint8_t { Bid, Discard, Play };
    Kind kind = Kind::Bid;
    std::int8_t seat = -1;
    std::int8_t bid = kPass;
    std::int8_t position = -1;  // where the card sits in the hand, if the mover knows; checked
    CARD card{};
    std::array<CARD, 3> discards{};

    static Move MakeBid(int seat, int bid);
    static Move MakeDiscard(int seat, const std::array<CARD, 3>& cards);
    static Move MakePlay(int seat, const CARD& card, int position = -1);
};

// What a move came to: refused (and why), or accepted and what it set going, for the table to
// animate. Packed in one word so that returning it costs nothing on the hot path.
class MoveOutcome {
public:
    enum Event : std::uint32_t {
        kSettled = 1u << 8,          // the auction ended in a contract; the kitty is in the contractor's hand
        kRedeal = 1u << 9,           // all four passed
        kPartnerDropped = 1u << 10,  // the misère partner laid down its hand
        kTrickComplete = 1u << 11,   // the move completed a trick (see trickWinner)
        kHandScored = 1u << 12,
        kMisereFailed = 1u << 13,  // the misère contractor took a trick: the hand ended at once
    };

    MoveOutcome() = default;
    explicit MoveOutcome(MoveResult result) : bits_(std::uint32_t(result)) {}
    MoveOutcome(std::uint32_t events, int trickWinner)
        : bits_(events | (std::uint32_t(trickWinner & 0xFF) << 16)) {}

    MoveResult result() const { return MoveResult(bits_ & 0xFF); }
    bool ok() const { return result() == MoveResult::Ok; }
    bool settled() const { return (bits_ & kSettled) != 0; }
    bool redeal() const { return (bits_ & kRedeal) != 0; }
    bool partnerDropped() const { return (bits_ & kPartnerDropped) != 0; }
    bool trickComplete() const { return (bits_ & kTrickComplete) != 0; }
    int trickWinner() const { return trickComplete() ? int((bits_ >> 16) & 0xFF) : -1; }
    bool handScored() const { return (bits_ & kHandScored) != 0; }
    bool misereFailed() const { return (bits_ & kMisereFailed) != 0; }

private:
    std::uint32_t bits_ = 0;
};

struct BidEntry {
    std::int8_t seat;
    std::int8_t bid;
    std::int8_t round;
};

struct TrickRecord {
    std::int8_t leader = -1;
    std::int8_t winner = -1;
    TrickCards plays;  // each card's _deckindex is the seat that played it
};

// One hand from the deal to the score, as a state machine on plain data. Every move is checked
// against the awaited one; the machine then runs on by itself until it needs the next seat's
// move (or the hand ends), so after any move SeatToAct() tells whose turn it is.
class Hand {
public:
    // The auction's turns are bounded: each round without a higher bid settles the contract.
    static constexpr int kMaxBids = 128;

    // Deals deck positions 0-39 (ten a seat, sorted) and keeps 40-42 as the kitty; firstBidder opens.
    Hand(const Deck& deck, int firstBidder, const ContractPoints& points = kDefaultPoints);

    // --- What the table asks.
    Phase phase() const { return phase_; }
    bool over() const { return phase_ == Phase::Scored || phase_ == Phase::Redeal; }
    int SeatToAct() const { return seatToAct_; }
    // The cards seat may play now (empty unless it is that seat's turn to play).
    CardList PlayableCards(int seat) const;
    bool IsPlayable(int seat, const CARD& card) const;
    // The bid box: which bids the user is offered now.
    bool Offers(int bid) const { return BidBoxOffers(HighestBid_, bid); }

    // --- Moves.
    MoveOutcome Apply(const Move& move);
    MoveOutcome Bid(int seat, int bid) { return Apply(Move::MakeBid(seat, bid)); }
    MoveOutcome Discard(int seat, const std::array<CARD, 3>& cards) {
        return Apply(Move::MakeDiscard(seat, cards));
    }
    MoveOutcome Play(int seat, const CARD& card) { return Apply(Move::MakePlay(seat, card)); }
    // Plays the card at a position of the seat's hand (CardList::at), with the same checks.
    MoveOutcome PlayAt(int seat, int position);

    // --- The deal.
    const Deck& deck() const { return deck_; }
    std::span<const CARD, 3> kitty() const { return std::span<const CARD, 3>(deck_.data() + kDealtCards, 3); }
    const CardList& player_cards(int seat) const { return player_cards_[seat]; }
    int Bidder_Turn() const { return Bidder_Turn_; }
    const ContractPoints& points() const { return points_; }

    // --- The auction and the contract.
    int First_Turn() const { return First_Turn_; }  // first bidder, then the seat leading the trick
    int bidRound() const { return bidRound_; }
    int HighestBid() const { return HighestBid_; }
    int HighestBidderId() const { return HighestBidderId_; }
    bool isMisere() const { return isMisere_; }
    bool isOpenMisere() const { return isOpenMisere_; }
    bool misere() const { return isMisere_ || isOpenMisere_; }
    CardType Joker() const { return Joker_; }
    bool isRedJoker() const { return isRedJoker_; }
    bool isBlackJoker() const { return isBlackJoker_; }
    int contractBid() const { return contractBid_; }
    bool hasContract() const { return hasContract_; }
    std::string_view passMsg(int seat) const { return passed_[seat] ? "Pass" : "pass"; }
    std::string_view joker(int seat) const;    // the letter of the seat's last bid
    std::string_view miseres(int seat) const;  // "Misère", "OpenMisère" or empty
    std::span<const BidEntry> bids() const { return {bids_.data(), std::size_t(bidCount_)}; }

    // --- Kitty and play.
    std::span<const CARD> discards() const { return {discards_.data(), std::size_t(discardCount_)}; }
    bool misere_partner_dropped() const { return partnerDropped_; }
    const CardList& droppedCards() const { return dropped_; }
    const Trick& trick() const { return trick_; }
    const TrickCards& DeckCardlist() const { return trick_.DeckCardlist; }
    std::span<const TrickRecord> tricks() const { return {tricks_.data(), std::size_t(trickCount_)}; }
    int handCount(int seat) const { return handCount_[seat]; }

    // --- The score (valid once phase() is Scored).
    int usPoints() const { return score_.us; }
    int themPoints() const { return score_.them; }
    ScorePair score() const { return score_; }
    bool misereFailed() const { return misereFailed_; }

private:
    MoveResult CheckTurn(const Move& move) const;
    MoveResult CheckBid(int bid) const;
    MoveResult CheckDiscard(const Move& move) const;
    MoveOutcome Outcome() const;

    void SelectNextBid(int biderId);
    void BidSelected(int bid, int id);
    void SettleContract();
    void RestartAfterAllPassed();
    void ThrowDiscards(const std::array<CARD, 3>& cards);
    MoveResult PlayRefusal(int seat, std::uint32_t bit) const;
    void NextCardThrow(int id);
    MoveOutcome ThrowCard(int seat, int at);
    void CollectTrick();
    void DeclareResult();
    void NoteHolding(int seat);

    Deck deck_;
    ContractPoints points_;
    Phase phase_ = Phase::Auction;
    std::int8_t seatToAct_ = -1;

    std::array<CardList, 4> player_cards_{};
    std::uint8_t holding_ = 0;  // bit s: seat s holds cards; asked at every lead and trick
    int Bidder_Turn_ = 0;
    int First_Turn_ = 0;
    int bidRound_ = 0;
    int HighestBid_ = kPass;
    int HighestBidderId_ = -1;
    std::array<bool, 4> passed_{};
    std::array<std::int8_t, 4> lastBid_{kPass, kPass, kPass, kPass};
    bool isMisere_ = false;
    bool isOpenMisere_ = false;
    bool hasContract_ = false;
    CardType Joker_ = CardType::N;
    bool isRedJoker_ = false;
    bool isBlackJoker_ = false;
    int contractBid_ = 0;
    const TrickRanking* ranking_ = &TrickRankingOf(CardType::N);  // the winner rule under this contract
    std::array<BidEntry, kMaxBids> bids_;
    int bidCount_ = 0;

    std::array<CARD, 3> discards_{};
    int discardCount_ = 0;
    bool partnerDropped_ = false;
    CardList dropped_;
    Trick trick_;
    std::array<TrickRecord, 10> tricks_{};
    int trickCount_ = 0;
    std::array<int, 4> handCount_{};

    ScorePair score_;
    bool misereFailed_ = false;

    std::uint32_t events_ = 0;  // MoveOutcome events of the move being applied
};

// Deck positions 0-39 to the seats in turn: a seat takes cards until it holds its count.
void DealHands(const Deck& deck, std::array<CardList, 4>& hands,
               const std::array<int, 4>& desideCardCount = {10, 10, 10, 10});
std::array<CardList, 4> DealHands(const Deck& deck,
                                  const std::array<int, 4>& desideCardCount = {10, 10, 10, 10});

// The first bidder moves one seat on at every deal; -1 (a new table) gives seat 0.
inline int NextBidder(int Bidder_Turn) {
    return Bidder_Turn < 3 ? Bidder_Turn + 1 : 0;
}

}  // namespace fh
