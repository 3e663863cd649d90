#pragma once
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/game.h"
#include "engine/hand.h"

namespace fh {

// The record every dealt hand leaves: the deal, the auction, the kitty, the tricks and the
// score, keys in their fixed order. A hand in progress gives a partial record (its trick in
// play with "winner" null); "score" and "totals" stay null until it is scored.
nlohmann::ordered_json HandRecord(const Hand& hand, std::optional<ScorePair> totals = std::nullopt);
// The game's current hand, with the running totals once it is scored.
nlohmann::ordered_json HandRecord(const Game& game);

}  // namespace fh
