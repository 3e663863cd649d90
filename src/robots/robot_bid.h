#pragma once
#include <span>

#include "engine/card_list.h"

namespace fh {

class Hand;

// The card counts a robot bids on: its own hand with its partner's, and two of its own alone.
struct BidCounts {
    int nS = 0, nF = 0, nL = 0, nK = 0;
    int redHigh = 0;    // kings, aces and the joker in S and L
    int blackHigh = 0;  // kings, aces and the joker in F and K
    int high = 0;       // queens and up, any suit
    int ownJ = 0;       // own jacks and up
    int ownT = 0;       // own tens and up
};
BidCounts CountBidCards(const CardList& own, const CardList& partner);

// A fixed table of thresholds by auction round, no randomness. Returns the bid index, or a pass
// when the choice does not beat HighestBid.
int RoboSelectBid(const BidCounts& counts, int bidRound, int HighestBid);
int RoboSelectBid(const CardList& own, const CardList& partner, int bidRound, int HighestBid);
// The robot at seat id, counting its partner's hand (seat id + 2) as well.
int RoboSelectBid(const Hand& hand, int id);

}  // namespace fh
