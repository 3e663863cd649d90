/*
 * Translates bid indexes into letters, trump suits and trick counts, and decides which bids the
 * box still offers.
 */
#include "engine/bid.h"

namespace fh {

std::string_view BidLetter(int bid) {
    static constexpr std::array<std::string_view, 5> letters = {"K", "C", "F", "L", "NT"};
    if (bid < 0 || bid >= kMisere) return "NT";
    return letters[bid % 5];
}

CardType TrumpOfLetter(std::string_view letter) {
    if (letter == "F") return CardType::F;
    if (letter == "L") return CardType::L;
    if (letter == "K") return CardType::K;
    if (letter == "C") return CardType::S;
    return CardType::N;
}

int ContractTricks(int bid) {
    if (bid < 0 || bid >= kMisere) return 0;
    // Bid 13 needs 6 + 13 / 5 = 8 tricks; its letter is "L", as 13 % 5 = 3.
    return 6 + bid / 5;
}

bool BidBoxOffers(int HighestBid, int bid) {
    if (bid == kPass) return true;
    // Once Misère is bid, Open Misère is refused too.
    if (IsMisereBid(bid)) return HighestBid < kMisere;
    return bid > HighestBid && bid < kMisere;
}

}  // namespace fh
