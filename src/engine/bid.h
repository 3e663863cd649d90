#pragma once
#include <array>
#include <string_view>

#include "engine/card.h"

namespace fh {

// Bid index: -1 pass; 0..24 = 5 * (tricks - 6) + denomination; 25 Misère; 26 Open Misère.
inline constexpr int kPass = -1;
inline constexpr int kMisere = 25;
inline constexpr int kOpenMisere = 26;
inline constexpr int kBidCount = 27;

// The contract value table, indexed by bid index (within a level "C" is worth more than "F").
using ContractPoints = std::array<int, kBidCount>;
inline constexpr ContractPoints kDefaultPoints = {40,  80,  60,  100, 120, 140, 180, 160, 200,
                                                  220, 240, 280, 260, 300, 320, 340, 380, 360,
                                                  400, 420, 440, 480, 460, 500, 520, 250, 500};

inline bool IsMisereBid(int bid) {
    return bid == kMisere || bid == kOpenMisere;
}

// Denominations in bid order K, "C" (the suit S), F, L, no trumps.
std::string_view BidLetter(int bid);
// Read back from a seat's letter when the contract settles: "NT" and anything else is no trumps.
CardType TrumpOfLetter(std::string_view letter);
// Tricks the contracting side needs: 6..10, or 0 for either misère.
int ContractTricks(int bid);

// The bid box hides every bid at or below the highest so far and disables misère once one is bid.
bool BidBoxOffers(int HighestBid, int bid);

}  // namespace fh
