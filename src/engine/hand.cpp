#include "engine/hand.h"

#include <algorithm>
#include <bit>

namespace fh {

std::string_view ToString(MoveResult result) {
    switch (result) {
        case MoveResult::Ok:
            return "ok";
        case MoveResult::HandOver:
            return "the hand is over";
        case MoveResult::WrongPhase:
            return "not awaited in this phase";
        case MoveResult::NotYourTurn:
            return "not this seat's turn";
        case MoveResult::IllegalBid:
            return "bid not above the highest bid";
        case MoveResult::NotInHand:
            return "card not in hand";
        case MoveResult::NotPlayable:
            return "card may not be played";
        case MoveResult::BadDiscard:
            return "not three different cards of the hand";
    }
    return "?";
}

std::string_view ToString(Phase phase) {
    switch (phase) {
        case Phase::Auction:
            return "auction";
        case Phase::Discard:
            return "discard";
        case Phase::Play:
            return "play";
        case Phase::Scored:
            return "scored";
        case Phase::Redeal:
            return "redeal";
    }
    return "?";
}

Move Move::MakeBid(int seat, int bid) {
    Move m;
    m.kind = Kind::Bid;
    m.seat = std::int8_t(seat);
    m.bid = std::int8_t(bid);
    return m;
}

Move Move::MakeDiscard(int seat, const std::array<CARD, 3>& cards) {
    Move m;
    m.kind = Kind::Discard;
    m.seat = std::int8_t(seat);
    m.discards = cards;
    return m;
}

Move Move::MakePlay(int seat, const CARD& card, int position) {
    Move m;
    m.kind = Kind::Play;
    m.seat = std::int8_t(seat);
    m.position = std::int8_t(position);
    m.card = card;
    return m;
}

void DealHands(const Deck& deck, std::array<CardList, 4>& hands, const std::array<int, 4>& desideCardCount) {
    // Each seat takes cards until it holds its count, the last seat whatever is left of 0-39:
    // so every seat's cards are one run of deck positions.
    int start = 0;
    for (int seat = 0; seat < 4; ++seat) {
        const int count =
            seat < 3 ? std::min(desideCardCount[seat], kDealtCards - start) : kDealtCards - start;
        const int kept = std::min(count, CardList::kCapacity);
        hands[seat].assign(std::span<const CARD>(deck.data() + start, std::size_t(kept)));
        hands[seat].setOwner(seat == 0 ? 0 : -1);  // only the user's own cards answer taps
        start += count;
    }
}

std::array<CardList, 4> DealHands(const Deck& deck, const std::array<int, 4>& desideCardCount) {
    std::array<CardList, 4> hands;
    DealHands(deck, hands, desideCardCount);
    return hands;
}

Hand::Hand(const Deck& deck, int firstBidder, const ContractPoints& points)
    : deck_(deck), points_(points), Bidder_Turn_(firstBidder), First_Turn_(firstBidder) {
    // The deal and its sort in one pass: seat s takes deck positions 10s to 10s + 9.
    for (int seat = 0; seat < 4; ++seat)
        player_cards_[seat].assignInHandOrder(std::span<const CARD>(deck_.data() + 10 * seat, 10),
                                              seat == 0 ? 0 : -1);
    for (int seat = 0; seat < 4; ++seat) NoteHolding(seat);
    bidRound_ = 0;
    SelectNextBid(First_Turn_);
}

std::string_view Hand::joker(int seat) const {
    if (lastBid_[seat] == kPass) return "";
    return BidLetter(lastBid_[seat]);
}

std::string_view Hand::miseres(int seat) const {
    if (lastBid_[seat] == kMisere) return "Misère";
    if (lastBid_[seat] == kOpenMisere) return "OpenMisère";
    return "";
}

CardList Hand::PlayableCards(int seat) const {
    CardList playable;
    if (phase_ != Phase::Play || seat != seatToAct_) return playable;
    const CardList& hand = player_cards_[seat];
    for (std::uint32_t m = PlayableMask(hand, trick_.DeckCardlist, Joker_); m != 0; m &= m - 1)
        playable.push_back(hand.at(std::countr_zero(m)));
    return playable;
}

bool Hand::IsPlayable(int seat, const CARD& card) const {
    if (phase_ != Phase::Play || seat != seatToAct_) return false;
    return fh::IsPlayable(player_cards_[seat], trick_.DeckCardlist, Joker_, card);
}

// ---------------------------------------------------------------------------------------------
// Guards

MoveResult Hand::CheckTurn(const Move& move) const {
    if (over()) return MoveResult::HandOver;
    const Phase wanted = move.kind == Move::Kind::Bid       ? Phase::Auction
                         : move.kind == Move::Kind::Discard ? Phase::Discard
                                                            : Phase::Play;
    if (phase_ != wanted) return MoveResult::WrongPhase;
    if (move.seat != seatToAct_) return MoveResult::NotYourTurn;
    return MoveResult::Ok;
}

MoveResult Hand::CheckBid(int bid) const {
    if (bid == kPass) return MoveResult::Ok;
    return bid > HighestBid_ && bid <= kOpenMisere ? MoveResult::Ok : MoveResult::IllegalBid;
}

MoveResult Hand::CheckDiscard(const Move& move) const {
    const CardList& hand = player_cards_[move.seat];
    const auto& d = move.discards;
    for (int i = 0; i < 3; ++i) {
        if (hand.find(d[i]) < 0) return MoveResult::BadDiscard;
        for (int j = 0; j < i; ++j)
            if (SameCard(d[i], d[j])) return MoveResult::BadDiscard;
    }
    return MoveResult::Ok;
}

MoveOutcome Hand::Apply(const Move& move) {
    MoveResult result = CheckTurn(move);
    if (result != MoveResult::Ok) return MoveOutcome(result);
    events_ = 0;
    switch (move.kind) {
        case Move::Kind::Bid:
            result = CheckBid(move.bid);
            if (result != MoveResult::Ok) return MoveOutcome(result);
            // The misère flags are raised before the bid is recorded, so its label reads as one.
            if (move.bid == kMisere) isMisere_ = true;
            if (move.bid == kOpenMisere) isOpenMisere_ = true;
            BidSelected(move.bid, move.seat);
            break;
        case Move::Kind::Discard:
            result = CheckDiscard(move);
            if (result != MoveResult::Ok) return MoveOutcome(result);
            ThrowDiscards(move.discards);
            break;
        case Move::Kind::Play: {
            const CardList& hand = player_cards_[move.seat];
            const bool known = move.position >= 0 && move.position < CardList::kCapacity &&
                               ((hand.held() >> move.position) & 1u) != 0 &&
                               SameCard(hand.at(move.position), move.card);
            const int at = known ? move.position : hand.find(move.card);
            if (at < 0) return MoveOutcome(MoveResult::NotInHand);
            return PlayAt(move.seat, at);
        }
    }
    return Outcome();
}

MoveOutcome Hand::PlayAt(int seat, int position) {
    // The playable cards are held cards, so one test covers the turn, the hand and the rule; the
    // reason for a refusal is worked out only when there is one.
    const std::uint32_t bit = unsigned(position) < unsigned(CardList::kCapacity) ? 1u << position : 0;
    const bool awaited = phase_ == Phase::Play && seat == seatToAct_;
    if (!awaited || (PlayableMask(player_cards_[seat], trick_.DeckCardlist, Joker_) & bit) == 0)
        return MoveOutcome(PlayRefusal(seat, bit));
    return ThrowCard(seat, position);
}

MoveResult Hand::PlayRefusal(int seat, std::uint32_t bit) const {
    if (over()) return MoveResult::HandOver;
    if (phase_ != Phase::Play) return MoveResult::WrongPhase;
    if (seat != seatToAct_) return MoveResult::NotYourTurn;
    if ((player_cards_[seat].held() & bit) == 0) return MoveResult::NotInHand;
    return MoveResult::NotPlayable;
}

MoveOutcome Hand::Outcome() const {
    const int winner = (events_ & MoveOutcome::kTrickComplete) != 0 ? tricks_[trickCount_ - 1].winner : -1;
    return MoveOutcome(events_, winner);
}

// ---------------------------------------------------------------------------------------------
// Auction

void Hand::SelectNextBid(int biderId) {
    const int seat = biderId % 4;
    if (seat == First_Turn_) ++bidRound_;
    // Labels, not the current bidding, are counted: a seat that passed and bid again still counts.
    int passes = 0;
    for (bool p : passed_) passes += p ? 1 : 0;
    if (passes == 4) {
        RestartAfterAllPassed();
        return;
    }
    if ((passes == 3 && bidRound_ >= 2) || seat == HighestBidderId_) {
        SettleContract();
        return;
    }
    seatToAct_ = std::int8_t(seat);
}

void Hand::BidSelected(int bid, int id) {
    if (bid == kPass) {
        passed_[id] = true;
    } else {
        lastBid_[id] = std::int8_t(bid);
    }
    if (bidCount_ < kMaxBids)
        bids_[bidCount_++] = {std::int8_t(id), std::int8_t(bid), std::int8_t(bidRound_)};
    // ">=" lets an opening pass make the passer the highest bidder with no bid; it has no effect.
    if (bid >= HighestBid_) {
        HighestBid_ = bid;
        HighestBidderId_ = id;
    }
    SelectNextBid(id + 1);
}

void Hand::SettleContract() {
    const int contractor = HighestBidderId_;
    Joker_ = TrumpOfLetter(joker(contractor));
    isRedJoker_ = IsRedSuit(Joker_);
    isBlackJoker_ = IsBlackSuit(Joker_);
    contractBid_ = ContractTricks(HighestBid_);
    hasContract_ = true;
    ranking_ = &TrickRankingOf(Joker_);
    passed_.fill(false);

    // The kitty goes to the end of the hand record in the order deck 42, 41, 40.
    for (int position = kDeckSize - 1; position >= kDealtCards; --position) {
        CARD card = deck_[position];
        card._deckindex = contractor == 0 ? 0 : -1;
        player_cards_[contractor].push_back(card);
    }
    NoteHolding(contractor);
    phase_ = Phase::Discard;
    seatToAct_ = std::int8_t(contractor);
    events_ |= MoveOutcome::kSettled;
}

void Hand::RestartAfterAllPassed() {
    for (CardList& hand : player_cards_) hand.clear();
    holding_ = 0;
    passed_.fill(false);
    Joker_ = CardType::N;
    isMisere_ = isOpenMisere_ = false;
    HighestBid_ = kPass;
    HighestBidderId_ = -1;
    phase_ = Phase::Redeal;
    seatToAct_ = -1;
    events_ |= MoveOutcome::kRedeal;
}

// ---------------------------------------------------------------------------------------------
// Kitty

void Hand::ThrowDiscards(const std::array<CARD, 3>& cards) {
    const int contractor = HighestBidderId_;
    CardList& hand = player_cards_[contractor];
    for (const CARD& card : cards) {
        const int at = hand.find(card);
        discards_[discardCount_++] = hand.at(at);
        hand.erase(at);
    }
    NoteHolding(contractor);
    if (misere()) {
        const int partner = PartnerOf(contractor);
        dropped_ = player_cards_[partner];
        player_cards_[partner].clear();
        NoteHolding(partner);
        partnerDropped_ = true;
        events_ |= MoveOutcome::kPartnerDropped;
    }
    phase_ = Phase::Play;
    First_Turn_ = contractor;
    NextCardThrow(First_Turn_);
}

// ---------------------------------------------------------------------------------------------
// Play

// The lead of a trick.
void Hand::NextCardThrow(int id) {
    int seat = id & 3;
    // Seats without cards are passed over: the misère partner after laying down its hand.
    for (int k = 0; k < 4 && ((holding_ >> seat) & 1u) == 0; ++k) seat = (seat + 1) & 3;
    seatToAct_ = std::int8_t(seat);
}

void Hand::NoteHolding(int seat) {
    const std::uint32_t bit = 1u << seat;
    holding_ = std::uint8_t(player_cards_[seat].empty() ? holding_ & ~bit : holding_ | bit);
}

MoveOutcome Hand::ThrowCard(int seat, int at) {
    CardList& hand = player_cards_[seat];
    CARD played = hand.at(at);
    // The lead fixes who the trick waits for.
    if (trick_.empty()) {
        trick_.leader = std::int8_t(seat);
        trick_.ledMask = holding_;
    }
    hand.erase(at);
    holding_ &= std::uint8_t(~(std::uint32_t(hand.empty()) << seat));
    played._deckindex = std::int8_t(seat);
    updateHighCardList(trick_, played, Joker_);
    const std::uint8_t playedMask = trick_.playedMask | std::uint8_t(1u << seat);
    trick_.playedMask = playedMask;

    if ((playedMask & trick_.ledMask) == trick_.ledMask) {
        events_ = 0;
        CollectTrick();
        return Outcome();
    }
    // The trick waits for the seats that held cards at the lead, in turn.
    int next = (seat + 1) & 3;
    for (int k = 0; k < 3 && ((trick_.ledMask >> next) & 1u) == 0; ++k) next = (next + 1) & 3;
    seatToAct_ = std::int8_t(next);
    // Marking the user's playable cards re-reads a led joker as a trump-suit card, for the rest
    // of the trick (with no trumps it stays N). Picked, not branched on: who plays next and what
    // was led are the deal's.
    CARD& led = trick_.DeckCardlist[0];
    const bool reread = (next == 0) & led.isJoker();
    led.card_type = CardType(int(led.card_type) ^ (-int(reread) & (int(led.card_type) ^ int(Joker_))));
    return MoveOutcome();  // a card within the trick sets nothing going
}

void Hand::CollectTrick() {
    const int winner = GetHandWinnerIndex(trick_.DeckCardlist, *ranking_);
    TrickRecord& record = tricks_[trickCount_++];
    record.leader = trick_.leader;
    record.winner = std::int8_t(winner);
    record.plays = trick_.DeckCardlist;
    trick_ = Trick{};
    ++handCount_[winner];
    First_Turn_ = winner;
    events_ |= MoveOutcome::kTrickComplete;

    if (misere() && winner == HighestBidderId_) {
        // A misère is lost with its contractor's first trick: scored at once, the rest unplayed.
        misereFailed_ = true;
        events_ |= MoveOutcome::kMisereFailed;
        DeclareResult();
        for (CardList& hand : player_cards_) hand.clear();
        holding_ = 0;
        return;
    }
    if ((holding_ & (holding_ - 1)) == 0) {  // fewer than two seats hold cards
        DeclareResult();
        return;
    }
    NextCardThrow(First_Turn_);
}

void Hand::DeclareResult() {
    score_ = ScoreHand(HighestBid_, HighestBidderId_, contractBid_, misere(), handCount_, points_);
    phase_ = Phase::Scored;
    seatToAct_ = -1;
    events_ |= MoveOutcome::kHandScored;
}

}  // namespace fh
