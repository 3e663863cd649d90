#pragma once
#include <optional>
#include <vector>

#include "engine/hand.h"

namespace fh {

// One table's game: the deck that every deal shuffles on from the last, the first bidder's
// rotation, the hand in play and the score sheet.
class Game {
public:
    explicit Game(const ContractPoints& points = kDefaultPoints);
    // For tests and replays: start from a given deck order and first-bidder counter.
    Game(const Deck& deck, int Bidder_Turn, const ContractPoints& points = kDefaultPoints);
    // A game taken up again between hands: its score sheet so far and its last first bidder.
    Game(const Deck& deck, int Bidder_Turn, std::vector<ScorePair> RoundScore,
         const ContractPoints& points = kDefaultPoints);

    // Shuffles the deck in place, moves the first bidder on and deals. False (and nothing
    // changes) while a hand is in progress or once the game is over.
    bool CardassignToPlayer(Random& random);
    // The same without the shuffle: the deck as it stands is dealt (a test's fixed deal).
    bool DealUnshuffled();

    bool hasHand() const { return hand_.has_value(); }
    const Hand& hand() const { return *hand_; }
    // Passes the move to the hand; a scored hand goes onto the score sheet at once.
    MoveOutcome Apply(const Move& move);

    const Deck& deck() const { return deck_; }
    int Bidder_Turn() const { return Bidder_Turn_; }
    const std::vector<ScorePair>& RoundScore() const { return RoundScore_; }
    ScorePair totals() const { return RoundScore_.empty() ? ScorePair{} : RoundScore_.back(); }
    int PlayingRound() const { return PlayingRound_; }
    bool isGameOver() const { return isGameOver_; }
    int winner() const { return winner_; }
    const ContractPoints& points() const { return points_; }

private:
    bool Deal();
    void AddScoreLine(ScorePair handScore);

    ContractPoints points_;
    Deck deck_;
    int Bidder_Turn_ = -1;
    std::optional<Hand> hand_;
    std::vector<ScorePair> RoundScore_;
    int PlayingRound_ = 0;
    bool isGameOver_ = false;
    int winner_ = -1;
};

}  // namespace fh
