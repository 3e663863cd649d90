/*
 * Runs a game as a series of hands. A deal must come before the first move, since Apply hands
 * moves to the current hand; a scored hand adds a line of running totals, and that line decides
 * whether further deals are refused.
 */
#include "engine/game.h"

#include <utility>

namespace fh {

Game::Game(const ContractPoints& points) : points_(points), deck_(MakeDeck()) {}

Game::Game(const Deck& deck, int Bidder_Turn, const ContractPoints& points)
    : points_(points), deck_(deck), Bidder_Turn_(Bidder_Turn) {}

Game::Game(const Deck& deck, int Bidder_Turn, std::vector<ScorePair> RoundScore, const ContractPoints& points)
    : points_(points), deck_(deck), Bidder_Turn_(Bidder_Turn), RoundScore_(std::move(RoundScore)) {
    PlayingRound_ = int(RoundScore_.size());
    if (!RoundScore_.empty()) {
        // Lines are cumulative, so the last one alone tells whether the resumed game has already
        // ended.
        const GameEnd end = CheckGameEnd(RoundScore_.back());
        isGameOver_ = end.isGameOver;
        winner_ = end.winner;
    }
}

bool Game::CardassignToPlayer(Random& random) {
    // Tested before the shuffle, so a refusal leaves the deck order alone. An all-passed hand
    // counts as over.
    if (isGameOver_ || (hand_ && !hand_->over())) return false;
    ShuffleList(std::span<CARD>(deck_), random);
    return Deal();
}

bool Game::DealUnshuffled() {
    if (isGameOver_ || (hand_ && !hand_->over())) return false;
    return Deal();
}

bool Game::Deal() {
    // Counter 3 wraps to seat 0; a redeal moves it on too.
    Bidder_Turn_ = NextBidder(Bidder_Turn_);
    hand_.emplace(deck_, Bidder_Turn_, points_);
    return true;
}

MoveOutcome Game::Apply(const Move& move) {
    if (!hand_) return MoveOutcome(MoveResult::WrongPhase);
    const MoveOutcome out = hand_->Apply(move);
    // Later moves are refused without event bits, so a hand is added once.
    if (out.handScored()) AddScoreLine(hand_->score());
    return out;
}

void Game::AddScoreLine(ScorePair handScore) {
    // After {100, 20}, a hand of {50, 30} gives {150, 50}.
    const ScorePair line = RoundScore_.empty() ? handScore
                                               : ScorePair{RoundScore_.back().us + handScore.us,
                                                           RoundScore_.back().them + handScore.them};
    RoundScore_.push_back(line);
    ++PlayingRound_;
    const GameEnd end = CheckGameEnd(line);
    if (end.isGameOver) {
        isGameOver_ = true;
        winner_ = end.winner;
    }
}

}  // namespace fh
