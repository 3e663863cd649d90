#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>

#include <nlohmann/json.hpp>

#include "base/random.h"
#include "engine/hand.h"

namespace fh {

// Plays the hand to its end with the robot rules in every seat. Returns the number of moves
// the hand refused (0 unless the robots and the rules disagree).
int PlayOutWithRobots(Hand& hand, Random& random);

// Given the record (engine/hand_record.h) of every hand as it ends; records are only made for one.
using RecordSink = std::function<void(const nlohmann::ordered_json& record)>;

// Robot-only hands on the pure rules, from one persistent deck shuffled on at every deal.
// Every deal counts as a hand, an all-pass redeal included.
// {"hands","seconds","hands_per_second","all_pass","contracts_made","contracts_failed",
//  "misere_contracts","refused_moves","seed"}
nlohmann::ordered_json SimulateHands(int hands, std::uint64_t seed, const RecordSink& records = {});
// Robot-only games to 500 / -500: {"games","us_wins","them_wins","hands","seconds",...}
// A game's records carry its running totals.
nlohmann::ordered_json SimulateGames(int games, std::uint64_t seed, const RecordSink& records = {});

// `fivehundred simulate --hands N [--seed S] [--records]` or `--games N [--seed S] [--records]`
// (argv[1] is "simulate"): one JSON line on out, or with --records one line a hand (its record)
// in its place; 2 with a message on err for bad arguments.
int RunSimulateCommand(int argc, char** argv, std::ostream& out, std::ostream& err);
int RunSimulateCommand(int argc, char** argv);

}  // namespace fh
