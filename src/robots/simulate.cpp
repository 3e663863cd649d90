/*
 * Plays hands of cards with robots in every seat and reports the counts as JSON, either as
 * separate hands or as whole games. A single generator made from the seed supplies the shuffles
 * and the robots' choices, so an added or reordered draw changes everything that follows it for
 * the same seed. Each finished or abandoned hand goes first into a tally and then, when a sink is
 * given, out as a record. The command at the end checks its arguments fully before it starts a
 * run.
 */
#include "robots/simulate.h"

#include <charconv>
#include <chrono>
#include <iostream>
#include <string_view>

#include "engine/game.h"
#include "engine/hand_record.h"
#include "robots/robot_move.h"
#include "robots/robot_play.h"

namespace fh {

namespace {

// A hand cannot take more moves than its auction's bound, four discards' worth and 40 cards.
constexpr int kMaxMovesPerHand = Hand::kMaxBids + 1 + 40;
// Scores move every hand, but a game that never ends must not hang the simulator.
constexpr int kMaxHandsPerGame = 100000;

// The steady clock cannot be moved by a change of the system time, so the difference never comes
// out negative.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Count() fills every field except refused, which the simulation loops add to themselves. A hand
// that stopped before its end is counted in hands alone, so allPass, made and failed may sum to
// less than hands. The misère count overlaps made and failed.
struct Tally {
    int hands = 0;
    int allPass = 0;
    int made = 0;
    int failed = 0;
    int misere = 0;
    int refused = 0;

    void Count(const Hand& hand) {
        ++hands;
        if (hand.phase() == Phase::Redeal) {
            ++allPass;
            return;
        }
        if (hand.phase() != Phase::Scored) return;
        if (hand.misere()) ++misere;
        const ScorePair s = hand.score();
        // Only the side of the highest bidder decides the result: a score above zero is a contract
        // made, while zero or less is a failed one.
        const int contractors = IsUsSeat(hand.HighestBidderId()) ? s.us : s.them;
        ++(contractors > 0 ? made : failed);
    }
};

// Accepts plain decimal digits only: a sign, a space or a number beyond 64 bits fails. Parsing
// "12x" stops at the x, short of the text's end, and is refused too, though value has already
// become 12 by then.
bool ParseInt(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

// Gives up at the first refused move and returns 1, leaving the hand unfinished; otherwise it
// returns 0, also when the move limit stopped the loop.
int PlayOutWithRobots(Hand& hand, Random& random) {
    for (int moves = 0; !hand.over() && moves < kMaxMovesPerHand; ++moves) {
        // Cards, most of the moves, go by position: the robot knows where its card sits.
        const int seat = hand.SeatToAct();
        const MoveOutcome out = hand.phase() == Phase::Play
                                    ? hand.PlayAt(seat, RobotChooseCardPosition(hand, seat, random))
                                    : hand.Apply(ChooseRobotMove(hand, random));
        if (!out.ok()) return 1;
    }
    return 0;
}

nlohmann::ordered_json SimulateHands(int hands, std::uint64_t seed, const RecordSink& records) {
    Random random(seed);
    Deck deck = MakeDeck();
    // The -1 only feeds the first NextBidder call; the bidder is stepped before each deal.
    int bidder = -1;
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < hands; ++i) {
        ShuffleList(std::span<CARD>(deck), random);
        bidder = NextBidder(bidder);
        Hand hand(deck, bidder);
        tally.refused += PlayOutWithRobots(hand, random);
        tally.Count(hand);
        if (records) records(HandRecord(hand));
    }
    const double seconds = SecondsSince(start);

    nlohmann::ordered_json j;
    j["hands"] = tally.hands;
    j["seconds"] = seconds;
    // A very short run may measure zero seconds, and the division would then give infinity, which
    // JSON cannot hold.
    j["hands_per_second"] = seconds > 0 ? tally.hands / seconds : 0.0;
    j["all_pass"] = tally.allPass;
    j["contracts_made"] = tally.made;
    j["contracts_failed"] = tally.failed;
    j["misere_contracts"] = tally.misere;
    j["refused_moves"] = tally.refused;
    j["seed"] = seed;
    return j;
}

nlohmann::ordered_json SimulateGames(int games, std::uint64_t seed, const RecordSink& records) {
    Random random(seed);
    int usWins = 0, themWins = 0, unfinished = 0;
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    for (int g = 0; g < games; ++g) {
        Game game;
        for (int h = 0; h < kMaxHandsPerGame && game.CardassignToPlayer(random); ++h) {
            // Moves go through the game and not straight to its hand, unlike in PlayOutWithRobots.
            // A refusal leaves only this inner loop, so the broken hand is still tallied and
            // recorded below.
            for (int moves = 0; !game.hand().over() && moves < kMaxMovesPerHand; ++moves) {
                if (!game.Apply(ChooseRobotMove(game.hand(), random)).ok()) {
                    ++tally.refused;
                    break;
                }
            }
            tally.Count(game.hand());
            if (records) records(HandRecord(game));
            // A hand that is not over cannot be followed by another deal, so the game is abandoned
            // here and lands in unfinished unless the game itself says it is over.
            if (!game.hand().over()) break;
        }
        if (!game.isGameOver()) {
            ++unfinished;
        } else {
            ++(game.winner() == 0 ? usWins : themWins);
        }
    }
    const double seconds = SecondsSince(start);

    nlohmann::ordered_json j;
    j["games"] = games;
    j["us_wins"] = usWins;
    j["them_wins"] = themWins;
    j["hands"] = tally.hands;
    j["seconds"] = seconds;
    j["all_pass"] = tally.allPass;
    j["contracts_made"] = tally.made;
    j["contracts_failed"] = tally.failed;
    j["unfinished"] = unfinished;
    j["refused_moves"] = tally.refused;
    j["seed"] = seed;
    return j;
}

int RunSimulateCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    constexpr std::string_view usage =
        "usage: fivehundred simulate (--hands N | --games N) [--seed S] [--records]";
    std::uint64_t hands = 0, games = 0, seed = 0;
    bool haveHands = false, haveGames = false, haveSeed = false, wantRecords = false;
    for (int i = 2; i < argc;) {
        const std::string_view arg = argv[i++];
        if (arg == "--records") {
            if (wantRecords) {
                err << "simulate: --records given twice\n" << usage << '\n';
                return 2;
            }
            wantRecords = true;
            continue;
        }
        std::uint64_t* target = arg == "--hands"   ? &hands
                                : arg == "--games" ? &games
                                : arg == "--seed"  ? &seed
                                                   : nullptr;
        // An unknown argument also ends up pointing at haveSeed here, but the null target returns
        // before the pointer is used.
        bool* seen = arg == "--hands" ? &haveHands : arg == "--games" ? &haveGames : &haveSeed;
        if (target == nullptr) {
            err << "simulate: unknown argument \"" << arg << "\"\n" << usage << '\n';
            return 2;
        }
        // The order matters: the bound is checked before argv is read, and the value is consumed
        // before the duplicate test. With "--hands 5 --hands 6" the 6 is parsed, then the flag
        // already set makes the command fail.
        if (i >= argc || !ParseInt(argv[i++], *target) || *seen) {
            err << "simulate: " << arg << " needs one whole number\n" << usage << '\n';
            return 2;
        }
        *seen = true;
    }
    // Low enough to fit an int, so the casts of count below lose nothing.
    constexpr std::uint64_t kMaxCount = 1'000'000'000;
    // Equal flags mean that both options were given or neither was.
    if (haveHands == haveGames) {
        err << "simulate: give either --hands or --games\n" << usage << '\n';
        return 2;
    }
    const std::uint64_t count = haveHands ? hands : games;
    if (count == 0 || count > kMaxCount) {
        err << "simulate: the count must be from 1 to " << kMaxCount << '\n' << usage << '\n';
        return 2;
    }
    // Testing the flag and not the value keeps "--seed 0" usable as a real seed. A drawn seed
    // appears in the summary, from where it can be passed back to repeat the run.
    if (!haveSeed) seed = Random().Below(~std::uint64_t(0));  // a generator seeded by the system
    RecordSink records;
    if (wantRecords) records = [&out](const nlohmann::ordered_json& record) { out << record.dump() << '\n'; };
    const nlohmann::ordered_json result =
        haveHands ? SimulateHands(int(count), seed, records) : SimulateGames(int(count), seed, records);
    if (!wantRecords) out << result.dump() << '\n';
    out << std::flush;
    return 0;
}

int RunSimulateCommand(int argc, char** argv) {
    return RunSimulateCommand(argc, argv, std::cout, std::cerr);
}

}  // namespace fh
