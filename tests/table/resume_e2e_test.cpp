// A table left unfinished, through the real executable: killed mid-game, offered at the next start,
// taken up again with its seats and sheet, and paid once; or declined, or never answered.
#include <gtest/gtest.h>

#include <csignal>

#include "core/table_record.h"
#include "e2e/game_process.h"
#include "e2e/lobby_steps.h"

namespace fh::test {

namespace {
using nlohmann::json;

// The balances checked below follow from these two: one fee paid leaves 49500, and a won game pays
// twice the boot, so it ends at 50500. A second table's fee leaves 49000. The pot of a full table
// is four fees, 2000.
constexpr double kStartChips = 50000, kBoot = 500;

// Compares whole JSON values one by one, so it serves any list of names in the state, such as open
// screens or the keys of one flush. An empty list gives false.
bool Has(const json& list, const json& name) {
    for (const auto& item : list)
        if (item == name) return true;
    return false;
}

// Matches on the title, because other alerts may be open on the lobby at the same time and must
// not count as an offer.
bool ResumeOffered(const json& state) {
    for (const auto& alert : state["alerts"])
        if (alert["title"] == "Resume your table") return true;
    return false;
}

// The store keeps the record as a string of JSON text, so it is parsed a second time here. A
// missing key gives null, which the callers tell from a real record with is_object().
json StoredRecord(const json& state) {
    const json& store = state["store"];
    if (!store.contains(kTableRecordKey)) return nullptr;
    return json::parse(store[kTableRecordKey].get<std::string>());
}

// From a fresh data folder: a quick table on autoplay, played past `hands` scored hands and into the
// next one, then the process killed. Answers the record the store held at the kill.
json PlayPastHandsAndKill(const TempDir& dir, std::size_t hands) {
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    EXPECT_EQ(ChipsOf(game.State()), kStartChips);
    game.Tap("playNow");
    game.Advance(1.5);
    EXPECT_EQ(game.State()["scene"], "Playing");
    game.Ok({{"cmd", "autoplay"}, {"on", true}});
    json state;
    // The step count only bounds the wait. The loop ends early either on a finished game or inside
    // the hand that follows the last one wanted.
    for (int i = 0; i < 2000; ++i) {
        game.Advance(2);
        state = game.State();
        const json& table = state["table"];
        if (table["isGameOver"] == true) break;
        // All three conditions are needed: the sheet has the lines, its card has closed again, and
        // the next hand is in play. The kill then falls in the middle of a hand, and the record it
        // leaves is the one from the hand before.
        if (table["RoundScore"].size() >= hands && !Has(state["screens"], "ScoreCard") &&
            table["phase"] == "play")
            break;
    }
    EXPECT_EQ(state["table"]["isGameOver"], false) << "the game ended before the kill";
    // The loop accepts more lines than asked for, so the exact count is checked here; the callers
    // compare against it.
    EXPECT_EQ(state["table"]["RoundScore"].size(), hands);
    const json record = StoredRecord(state);
    // SIGKILL gives the process no chance to save on its way out, so the next start finds only
    // what was already stored. In these tests WaitForExit gives -1 after such a kill and 0 after a
    // normal close.
    game.Signal(SIGKILL);
    EXPECT_EQ(game.WaitForExit(), -1) << "killed, not ended";
    return record;
}
}  // namespace

// Follows one table through three processes on the same data folder: killed after two hands,
// resumed and played to its end, then started once more to see that nothing is offered or paid
// again.
TEST(ResumeE2E, AKilledTableIsTakenUpAgainFinishedAndPaidOnce) {
    TempDir dir;
    const json record = PlayPastHandsAndKill(dir, 2);
    ASSERT_TRUE(record.is_object()) << "the store holds the table at every hand's end";
    ASSERT_EQ(record["RoundScore"].size(), 2u);
    EXPECT_EQ(record["boot_amount"], kBoot);
    EXPECT_EQ(record["feePaid"], true);

    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    json state = game.State();
    ASSERT_EQ(state["scene"], "Dashboard");
    ASSERT_TRUE(ResumeOffered(state)) << state["alerts"];
    EXPECT_FALSE(state["store"].contains(kTableRecordKey)) << "offered once: the offer takes it";
    EXPECT_EQ(ChipsOf(state), kStartChips - kBoot) << "the fee was paid before the kill";
    game.Screenshot("/tmp/fh_resume_offer.png");
    game.Tap("yes");
    game.Advance(1.5);
    state = game.State();
    ASSERT_EQ(state["scene"], "Playing");
    const json& table = state["table"];
    // The sheet must come back line for line, and the round number with it: two scored hands put
    // PlayingRound at 2.
    EXPECT_EQ(table["RoundScore"], record["RoundScore"]);
    EXPECT_EQ(table["PlayingRound"], 2);
    EXPECT_EQ(table["pot"], 4 * kBoot);
    for (std::size_t seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(table["seats"][seat]["id"], record["seats"][seat]["id"]) << seat;
        // The record calls the name "username" while the reported table state calls it "name"; the
        // values must agree.
        EXPECT_EQ(table["seats"][seat]["name"], record["seats"][seat]["username"]) << seat;
        EXPECT_EQ(table["seats"][seat]["chip"], record["seats"][seat]["chip"]) << seat;
    }
    EXPECT_EQ(ChipsOf(state), kStartChips - kBoot) << "the fee is not taken again";
    EXPECT_TRUE(state["store"].contains(kTableRecordKey)) << "kept again until the next hand's end";
    EXPECT_EQ(state["profile"]["userStatistic"]["totalGamePlay"], 1);

    // The next hand: its first bidder is the one after the last hand's.
    game.Advance(2);
    state = game.State();
    ASSERT_NE(state["table"]["phase"], "none");
    // The turn wraps round the four seats: a recorded Bidder_Turn of 3 gives a First_Turn of 0.
    EXPECT_EQ(state["table"]["First_Turn"], (record["Bidder_Turn"].get<int>() + 1) % 4);
    game.Screenshot("/tmp/fh_resume_table.png");

    // Autoplay was switched on in the process that was killed, so this one needs the command
    // again.
    game.Ok({{"cmd", "autoplay"}, {"on", true}});
    for (int i = 0; i < 200; ++i) {
        game.Advance(30);
        state = game.State();
        if (state["table"]["isGameOver"] == true) break;
    }
    ASSERT_EQ(state["table"]["isGameOver"], true);
    const json sheet = state["table"]["RoundScore"];
    // More than two lines proves that a hand was played after the resume, and the first two must
    // still be the recorded ones.
    ASSERT_GT(sheet.size(), 2u);
    EXPECT_EQ(sheet[0], record["RoundScore"][0]);
    EXPECT_EQ(sheet[1], record["RoundScore"][1]);
    const bool usWon = state["table"]["winner"] == 0;
    // Winner 0 is the user's side. From 49500 a win gives 50500 and a loss leaves 49500; a second
    // payout or a second fee would miss both figures.
    EXPECT_EQ(ChipsOf(state), kStartChips - kBoot + (usWon ? 2 * kBoot : 0)) << "paid once";
    const json& stats = state["profile"]["userStatistic"];
    EXPECT_EQ(stats["totalGamePlay"], 1);
    EXPECT_EQ(stats["totalGameWon"], usWon ? 1 : 0);
    EXPECT_EQ(stats["totalGameLoss"], usWon ? 0 : 1);
    EXPECT_FALSE(state["store"].contains(kTableRecordKey)) << "a finished game is not offered";
    // The payout and the record's removal are one flush.
    bool together = false;
    // Each entry lists the keys written by one flush. Were the payout and the removal split over
    // two, a kill between them could leave a paid game still on offer, or an unpaid one that is
    // gone.
    for (const auto& keys : state["flushed"])
        together |= Has(keys, "playerInfo") && Has(keys, kTableRecordKey);
    EXPECT_TRUE(together) << state["flushed"];
    EXPECT_EQ(json::parse(state["store"]["playerInfo"].get<std::string>())["myInfo"]["chip"], ChipsOf(state));
    // Killed rather than closed, so the last start below relies on what the game's end itself
    // stored and not on a save at closing.
    game.Signal(SIGKILL);
    EXPECT_EQ(game.WaitForExit(), -1);

    GameProcess again(LobbyArgs(dir));
    again.Advance(2);
    state = again.State();
    EXPECT_FALSE(ResumeOffered(state));
    EXPECT_EQ(ChipsOf(state), kStartChips - kBoot + (usWon ? 2 * kBoot : 0));
    EXPECT_EQ(again.CloseAndWait(), 0);
}

// A resumed seat must come from the record and not be looked up in the roster by id alone, since a
// rebuilt roster can give the same id to a different robot.
TEST(ResumeE2E, RobotsTheRosterNoLongerHoldsSitDownAgainAsRecorded) {
    TempDir dir;
    const json record = PlayPastHandsAndKill(dir, 1);
    ASSERT_TRUE(record.is_object());
    // Another seed names the roster the next start builds afresh otherwise.
    GameProcess game(LobbyArgs(dir, {"--seed", "11"}));
    game.Advance(2);
    json state = game.State();
    // Counts roster robots that share an id with a recorded seat but carry another name. With
    // none, the test would pass without meeting the case it is for.
    std::size_t renamed = 0;
    for (const auto& robot : state["profile"]["RoboPlayerDetails"])
        for (std::size_t seat = 1; seat < 4; ++seat)
            renamed += robot["id"] == record["seats"][seat]["id"] &&
                       robot["username"] != record["seats"][seat]["username"];
    ASSERT_GT(renamed, 0u) << "the roster holds other robots of those ids";
    ASSERT_TRUE(ResumeOffered(state));
    game.Tap("yes");
    game.Advance(1.5);
    state = game.State();
    ASSERT_EQ(state["scene"], "Playing");
    for (std::size_t seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(state["table"]["seats"][seat]["id"], record["seats"][seat]["id"]) << seat;
        EXPECT_EQ(state["table"]["seats"][seat]["name"], record["seats"][seat]["username"]) << seat;
        EXPECT_EQ(state["table"]["seats"][seat]["chip"], record["seats"][seat]["chip"]) << seat;
    }
    // They are roster entries again, stored with the profile.
    const json stored = json::parse(state["store"]["playerInfo"].get<std::string>());
    for (std::size_t seat = 1; seat < 4; ++seat) {
        bool found = false;
        // Id, name and chips have to match within a single entry; checked separately, three
        // different robots could satisfy them.
        for (const auto& robot : stored["RoboPlayerDetails"])
            found |= robot["id"] == record["seats"][seat]["id"] &&
                     robot["username"] == record["seats"][seat]["username"] &&
                     robot["chip"] == record["seats"][seat]["chip"];
        EXPECT_TRUE(found) << seat;
    }
    EXPECT_EQ(game.CloseAndWait(), 0);
}

// Both ways of not resuming must end alike at the following start: no offer, no record, and the
// fee gone.
TEST(ResumeE2E, DecliningForfeitsAndAnUnansweredOfferIsNotMadeAgain) {
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "declined" : "unanswered");
        TempDir dir;
        ASSERT_TRUE(PlayPastHandsAndKill(dir, 1).is_object());
        {
            // The inner scope ends this process before the next one opens the same folder.
            GameProcess game(LobbyArgs(dir));
            game.Advance(2);
            ASSERT_TRUE(ResumeOffered(game.State()));
            if (answer) {
                game.Tap("no");
                game.Advance(1);
                const json state = game.State();
                EXPECT_EQ(state["scene"], "Dashboard");
                EXPECT_FALSE(Has(state["screens"], "AlertUI"));
                EXPECT_EQ(game.CloseAndWait(), 0);
            } else {
                // The kill comes while the offer is still on screen, so the record's removal must
                // have been stored when the offer was made and not when it was answered.
                game.Signal(SIGKILL);
                EXPECT_EQ(game.WaitForExit(), -1);
            }
        }
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        const json state = game.State();
        EXPECT_EQ(state["scene"], "Dashboard");
        EXPECT_FALSE(ResumeOffered(state));
        EXPECT_FALSE(state["store"].contains(kTableRecordKey));
        // As a forfeit: the fee stays paid, the game counted as played and neither won nor lost.
        EXPECT_EQ(ChipsOf(state), kStartChips - kBoot);
        const json& stats = state["profile"]["userStatistic"];
        EXPECT_EQ(stats["totalGamePlay"], 1);
        EXPECT_EQ(stats["totalGameWon"], 0);
        EXPECT_EQ(stats["totalGameLoss"], 0);
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
}

TEST(ResumeE2E, AnUnreadableRecordGivesThePlainLobby) {
    TempDir dir;
    // Built through the game's own writer, so that the altered copy below differs from a good
    // record in its sheet alone.
    TableRecord sound;
    sound.boot_amount = 500;
    sound.seats = {TableSeatRecord{0, "me", 49500}, TableSeatRecord{1, "a", 1}, TableSeatRecord{2, "b", 1},
                   TableSeatRecord{3, "c", 1}};
    json lying = json::parse(TableRecordText(sound));
    lying["RoundScore"] = {{520, 0}};  // a finished game
    // Four ways to be unusable: text cut off in the middle, valid JSON that is not an object, a
    // well-formed record of a game already over, and a stored value that is a number instead of a
    // string.
    const std::vector<json> garbled = {"{\"version\":1,", "[]", lying.dump(), 7};
    for (const json& value : garbled) {
        SCOPED_TRACE(value.dump());
        {
            GameProcess game(LobbyArgs(dir));
            game.Advance(2);
            // The bad value is planted through a running game and kept by its normal close, so the
            // next start reads it as it would any stored record.
            game.Ok({{"cmd", "setstore"}, {"key", kTableRecordKey}, {"value", value}});
            EXPECT_EQ(game.CloseAndWait(), 0);
        }
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        const json state = game.State();
        EXPECT_EQ(state["scene"], "Dashboard");
        EXPECT_FALSE(ResumeOffered(state));
        EXPECT_FALSE(state["store"].contains(kTableRecordKey)) << "dropped, not kept to trip every start";
        // No table was ever played in this folder, so the full starting sum shows that the bad
        // record cost nothing.
        EXPECT_EQ(ChipsOf(state), kStartChips);
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
}

TEST(ResumeE2E, LeavingByExitLeavesNoRecordAndAKillBeforeTheFirstHandsEndKeepsTheFee) {
    TempDir dir;
    {
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        game.Tap("playNow");
        game.Advance(1.5);
        game.Advance(5);  // the fee is in, the first hand is dealt
        json state = game.State();
        ASSERT_EQ(state["scene"], "Playing");
        const json record = StoredRecord(state);
        ASSERT_TRUE(record.is_object()) << "the fee and the table are stored together";
        // The record exists from the moment the fee is paid, with an empty sheet until a hand is
        // scored.
        EXPECT_EQ(record["RoundScore"], json::array());
        game.Tap("exit");
        game.Advance(0.6);
        game.Tap("yes");
        game.Advance(0.5);
        state = game.State();
        EXPECT_EQ(state["scene"], "Dashboard");
        EXPECT_FALSE(state["store"].contains(kTableRecordKey));
        // Killing straight after the exit shows that the record's removal was already stored by
        // then.
        game.Signal(SIGKILL);
        EXPECT_EQ(game.WaitForExit(), -1);
    }
    {
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        json state = game.State();
        EXPECT_FALSE(ResumeOffered(state));
        EXPECT_EQ(ChipsOf(state), kStartChips - kBoot);
        // A table killed before its first hand was scored comes back with an empty sheet.
        CloseFreeChipsOffer(game);
        game.Tap("playNow");
        // Long enough for the scene change and the fee, yet too short for a hand to be scored, so
        // the kill leaves a record with an empty sheet.
        game.Advance(7);
        ASSERT_EQ(game.State()["scene"], "Playing");
        game.Signal(SIGKILL);
        EXPECT_EQ(game.WaitForExit(), -1);
    }
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    ASSERT_TRUE(ResumeOffered(game.State()));
    game.Tap("yes");
    game.Advance(4);
    const json state = game.State();
    ASSERT_EQ(state["scene"], "Playing");
    EXPECT_EQ(state["table"]["RoundScore"], json::array());
    // With no earlier hand to follow, the bidding starts at seat 0, and a fresh hand of ten cards
    // is dealt.
    EXPECT_EQ(state["table"]["First_Turn"], 0);
    EXPECT_EQ(state["table"]["seats"][0]["cards"].size(), 10u);
    // One fee for the table left by exit and one for the killed table: 50000 - 2 * 500 = 49000.
    // Resuming adds no third.
    EXPECT_EQ(ChipsOf(state), kStartChips - 2 * kBoot) << "two tables, two fees, none taken twice";
    EXPECT_EQ(game.CloseAndWait(), 0);
}

}  // namespace fh::test
