/*
 * Builds the JSON record of one hand by reading Hand through its accessors. Small helpers turn
 * card lists, tricks and score pairs into JSON, and each finished piece is moved into the record.
 * An ordered_json object keeps its keys in insertion order, so the order of the assignments is the
 * order in the output. The Game overload decides whether totals are passed and leaves the rest to
 * the Hand overload.
 */
#include "engine/hand_record.h"

namespace fh {

namespace {

template <typename Cards>
nlohmann::ordered_json Names(const Cards& cards) {
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const CARD& c : cards) names.push_back(CardName(c));
    return names;
}

// The seat of a play is read from the card's _deckindex. A negative winner is written as null,
// while seat 0 stays the number 0.
nlohmann::ordered_json TrickJson(int leader, std::span<const CARD> plays, int winner) {
    nlohmann::ordered_json trick;
    trick["leader"] = leader;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CARD& c : plays) {
        nlohmann::ordered_json play;
        play["seat"] = c._deckindex;
        play["card"] = CardName(c);
        list.push_back(std::move(play));
    }
    trick["plays"] = std::move(list);
    trick["winner"] = winner >= 0 ? nlohmann::ordered_json(winner) : nlohmann::ordered_json(nullptr);
    return trick;
}

nlohmann::ordered_json Pair(ScorePair p) {
    return nlohmann::ordered_json::array({p.us, p.them});
}

}  // namespace

nlohmann::ordered_json HandRecord(const Hand& hand, std::optional<ScorePair> totals) {
    nlohmann::ordered_json record;

    nlohmann::ordered_json deal = nlohmann::ordered_json::array();
    // Dealt again from the deck, not read from the hands as they now stand; each seat is sorted
    // before its cards are named.
    for (CardList& seatCards : DealHands(hand.deck())) deal.push_back(Names(SortCardList1(seatCards)));
    record["deal"] = std::move(deal);
    record["kitty"] = Names(hand.kitty());
    record["first_bidder"] = hand.Bidder_Turn();

    nlohmann::ordered_json bids = nlohmann::ordered_json::array();
    for (const BidEntry& b : hand.bids()) {
        nlohmann::ordered_json bid;
        bid["seat"] = b.seat;
        bid["bid"] = b.bid;
        bid["round"] = b.round;
        bids.push_back(std::move(bid));
    }
    record["bids"] = std::move(bids);

    if (hand.hasContract()) {
        nlohmann::ordered_json contract;
        contract["seat"] = hand.HighestBidderId();
        contract["bid"] = hand.HighestBid();
        record["contract"] = std::move(contract);
    } else {
        record["contract"] = nullptr;
    }
    record["discards"] = Names(hand.discards());
    record["misere_partner_dropped"] = hand.misere_partner_dropped();

    nlohmann::ordered_json tricks = nlohmann::ordered_json::array();
    for (const TrickRecord& t : hand.tricks()) tricks.push_back(TrickJson(t.leader, t.plays, t.winner));
    // With three finished tricks and two cards on the table the array gets a fourth entry; an
    // empty table adds nothing.
    if (!hand.trick().empty()) tricks.push_back(TrickJson(hand.trick().leader, hand.DeckCardlist(), -1));
    record["tricks"] = std::move(tricks);

    const bool scored = hand.phase() == Phase::Scored;
    record["score"] = scored ? Pair(hand.score()) : nlohmann::ordered_json(nullptr);
    // Totals given for a hand that is not scored yet are dropped.
    record["totals"] = scored && totals ? Pair(*totals) : nlohmann::ordered_json(nullptr);
    return record;
}

nlohmann::ordered_json HandRecord(const Game& game) {
    if (!game.hasHand()) return nullptr;
    const bool scored = game.hand().phase() == Phase::Scored;
    return HandRecord(game.hand(), scored ? std::optional<ScorePair>(game.totals()) : std::nullopt);
}

}  // namespace fh
