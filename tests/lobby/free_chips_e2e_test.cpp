// Free chips through the protocol: the timed bonus in the lobby and at the table and across
// restarts, the daily wheel's two kinds of spin and its collections, the free-chips offer; and the
// changes that must reach the store in one flush, checked by killing the process.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include "e2e/game_process.h"
#include "e2e/lobby_steps.h"
#include "lobby/earn_free_chips.h"
#include "lobby/lobby_rules.h"
#include "lobby/spin_wheel.h"
#include "lobby/timer_controller.h"

namespace fh::test {

namespace {
using nlohmann::json;

// Vector copies of the two prize tables, so that Contains can search them and json() can compare
// them with the panel's labels in order.
const std::vector<int> kDaily(kDailyPrize.begin(), kDailyPrize.end());
const std::vector<int> kVideo(kWeelPrize.begin(), kWeelPrize.end());

// The store keeps "Quest" as a string of JSON inside the JSON state, hence the second parse.
// Before any quest has been stored the result is empty.
std::vector<double> QuestProgress(const json& state) {
    std::vector<double> achieved;
    if (!state["store"].contains("Quest")) return achieved;
    const json stored = json::parse(state["store"]["Quest"].get<std::string>());
    for (const json& q : stored["Quests"]) achieved.push_back(q["AchievedValue"]);
    return achieved;
}
// The wheel quest is the sixth stored quest. Fewer than six, or none stored yet, counts as 0, so
// an expected 0 also holds before the first save.
double WheelQuest(const json& state) {
    auto q = QuestProgress(state);
    return q.size() > 5 ? q[5] : 0;
}
bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
// A flush that carried all of `keys` together.
bool FlushedTogether(const json& flushed, std::vector<std::string> keys) {
    // Each entry of `flushed` lists the keys of one flush, and a single entry must hold all the
    // wanted keys; others may travel with them. For {"playerInfo", "time"}, [["playerInfo"],
    // ["time"]] fails and [["time", "playerInfo", "Quest"]] passes.
    for (const json& f : flushed) {
        bool all = true;
        for (const std::string& k : keys) all &= std::find(f.begin(), f.end(), k) != f.end();
        if (all) return true;
    }
    return false;
}
// SIGKILL cannot be caught, so the game gets no chance to save on its way out: what the next run
// finds was flushed before. The wait ensures the old process is gone before another opens the same
// directory.
void KillAndWait(GameProcess& game) {
    game.Signal(SIGKILL);
    game.WaitForExit();
}
// The wheel opened from the lobby, its opening animation over.
json OpenWheel(GameProcess& game) {
    game.Tap("wheel");
    game.Advance(1.5);
    return game.State()["wheel"];
}
// One spin from the open panel to its stop; returns the prize, after checking it is the label
// under the pointer.
int SpinToStop(GameProcess& game, json* flushed = nullptr) {
    // Call this just after the spin has begun. The first look, half a second in, must find the
    // disk turning; 7.5 seconds more take it past its stop.
    game.Advance(0.5);
    const json state = game.State();
    EXPECT_TRUE(state["wheel"]["spinning"]);
    EXPECT_FALSE(NodeOf(game, "SpinnerPanel/close")["active"]);  // no way out while it turns
    game.Advance(7.5);
    const json stopped = game.State();
    // A state reports only the flushes since the state before it, so the lists of both readings
    // are joined. Otherwise a caller looking for a flush at the start of the spin would miss it.
    if (flushed)
        for (const json* s : {&state, &stopped})
            for (const json& f : (*s)["flushed"]) flushed->push_back(f);
    const json wheel = stopped["wheel"];
    EXPECT_FALSE(wheel["spinning"]);
    // The prize is null until a spin has stopped, and get<int>() on null would throw. The failure
    // is recorded here and 0 returned, so the test goes on to its other checks.
    if (!wheel["prize"].is_number()) {
        ADD_FAILURE() << wheel;
        return 0;
    }
    // The disk's z rotation picks the segment, and that segment's label must equal the reported
    // prize. This ties what the player sees to what is paid.
    const double z = NodeOf(game, "disk")["rotation"][2].get<double>();
    EXPECT_EQ(wheel["labels"][std::size_t(SegmentAt(z))], wheel["prize"]) << z;
    return wheel["prize"].get<int>();
}
// Until the lobby's opening shows the free-chips offer.
void ReopenUntilTheOffer(GameProcess& game) {
    // Leaving a table opens the lobby again, and each opening makes a new draw. The offer owns 780
    // of the 10,000 draw pairs counted in lobby_rules_test.cpp, so sixty even draws would miss it
    // about 0.8 % of the time.
    for (int i = 0; i < 60; ++i) {
        game.Tap("playNow");
        game.Advance(1.5);
        game.Tap("exit");
        game.Advance(0.6);
        game.Tap("yes");
        game.Advance(0.2);
        const json screens = game.State()["screens"];
        if (std::find(screens.begin(), screens.end(), "EarnFreeChips") != screens.end()) return;
        // Whatever else the opening showed is closed first, since it would cover "playNow" in the
        // next round.
        if (!screens.empty()) {
            game.Ok({{"cmd", "key"}, {"key", "back"}});
            game.Advance(0.6);
        }
    }
    // FAIL returns from this helper only; the calling test carries on with its next step.
    FAIL() << "no offer in sixty openings";
}
}  // namespace

TEST(FreeChipsE2E, TheCountdownTicksInTheLobbyAndAtTheTableAndEveryTickStoresIt) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    json state = game.State();
    ASSERT_EQ(state["scene"], "Dashboard");
    // The exact start value is left open, because loading the lobby has already used some of it.
    // Later checks are relative to this reading.
    const int left = state["bonus"]["remaining"];
    EXPECT_GT(left, 50);
    EXPECT_EQ(state["bonus"]["text"], CollectTimerText(left));
    EXPECT_EQ(state["bonus"]["index"], 0);
    EXPECT_FALSE(state["bonus"]["able"]);
    EXPECT_EQ(NodeOf(game, "bonus_txt")["text"], CollectTimerText(left));

    game.Advance(10);
    state = game.State();
    EXPECT_EQ(state["bonus"]["remaining"], left - 10);
    EXPECT_EQ(NodeOf(game, "bonus_txt")["text"], CollectTimerText(left - 10));
    // One flush per second, each holding "time" and nothing else: a flush that carried a second
    // key would not equal the array and would not be counted.
    EXPECT_EQ(std::count(state["flushed"].begin(), state["flushed"].end(), json::array({"time"})), 10);
    EXPECT_EQ(state["store"]["time"], left - 10);

    game.Tap("playNow");
    game.Advance(1.5);
    ASSERT_EQ(game.State()["scene"], "Playing");
    // Read afresh, as entering the table took seconds off the countdown too.
    const int atTable = game.State()["bonus"]["remaining"];
    game.Advance(5);
    state = game.State();
    EXPECT_EQ(state["bonus"]["remaining"], atTable - 5);
    EXPECT_EQ(state["store"]["time"], atTable - 5);
    // Sixty seconds outlast what is left. At the table the finished countdown rests at 0 with
    // "able" still false, whereas in the lobby the end of the wait makes the bonus collectable, as
    // the kill test below relies on.
    game.Advance(60);
    state = game.State();
    EXPECT_EQ(state["bonus"], json::parse(R"({"remaining":0,"text":"Collect It!","index":0,"able":false})"));
}

TEST(FreeChipsE2E, FiftySecondsLeftSurviveARestartAnHourLaterAndAClockSetBackADay) {
    TempDir dir;
    {
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        const int left = game.State()["bonus"]["remaining"];
        // Leaves exactly 50 whatever the start was: with 58 left, the game advances 8 seconds.
        game.Advance(left - 50);
        ASSERT_EQ(game.State()["bonus"]["remaining"], 50);
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    // The runs share one directory, so the second also proves that the first stored 50 again. Time
    // spent with the game closed neither shortens the wait nor, with the clock a day earlier,
    // lengthens it.
    for (const char* clock : {"2026-12-22 11:00:30", "2026-12-21 11:00:30"}) {
        SCOPED_TRACE(clock);
        std::vector<std::string> args = LobbyArgs(dir);
        // Replaces the clock's value, which therefore has to stay the last of LobbyArgs'
        // arguments.
        args.back() = clock;
        GameProcess game(args);
        // Read before any Advance, so no tick has yet been taken from the stored 50.
        EXPECT_EQ(game.State()["bonus"]["remaining"], 50);
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
}

// Were the balance and the new wait flushed apart, a kill between them could keep the 2000 chips
// and leave the old wait in the store, or lose the chips and keep the new wait.
TEST(FreeChipsE2E, ACollectedBonusAndItsNextWaitAreOneFlushThatSurvivesAKill) {
    TempDir dir;
    double paid = 0;
    {
        GameProcess game(LobbyArgs(dir));
        game.Advance(70);
        json state = game.State();
        ASSERT_TRUE(state["bonus"]["able"]) << state["bonus"];
        const double chips = ChipsOf(state);
        game.Tap("coinCollectBtn");
        state = game.State();
        EXPECT_EQ(ChipsOf(state), chips + 2000);
        EXPECT_EQ(state["bonus"]["remaining"], 120);
        EXPECT_EQ(state["bonus"]["index"], 1);
        EXPECT_TRUE(FlushedTogether(state["flushed"], {"playerInfo", "time"})) << state["flushed"];
        paid = chips + 2000;
        // The balance was credited at the tap, so killing the game during the animation must not
        // cost the player anything.
        game.Advance(0.5);  // the chips still in flight
        KillAndWait(game);
    }
    GameProcess game(LobbyArgs(dir));
    json state = game.State();
    EXPECT_EQ(ChipsOf(state), paid);
    EXPECT_EQ(state["bonus"]["remaining"], 120);
    EXPECT_EQ(state["bonus"]["index"], 0);  // the cycle starts again with every run
}

TEST(FreeChipsE2E, ADailySpinPaysADailyPrizeAndAVideoSpinAWeelPrizeCountingTheWheelQuest) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    game.Ok({{"cmd", "ads"}, {"slot", "rewarded"}, {"fill", true}});
    game.Advance(2);
    // More than a day before the run's clock, which makes the daily spin due when the panel opens.
    game.Ok({{"cmd", "setstore"}, {"key", "LaunchDate"}, {"value", "2026-12-20 09:00:00"}});

    // The daily spin: no close button, the daily amounts.
    json wheel = OpenWheel(game);
    EXPECT_TRUE(wheel["open"]);
    EXPECT_TRUE(wheel["daily"]);
    EXPECT_EQ(wheel["labels"], json(kDaily));
    EXPECT_FALSE(NodeOf(game, "SpinnerPanel/close")["active"]);
    EXPECT_EQ(game.State()["screens"], json::array({"SpinnerPanel"}));
    game.Ok({{"cmd", "key"}, {"key", "back"}});      // a due spin must be spun
    game.Ok({{"cmd", "tap"}, {"path", "playNow"}});  // under the backdrop
    game.Advance(1);
    EXPECT_TRUE(game.State()["wheel"]["open"]);
    EXPECT_EQ(game.State()["scene"], "Dashboard");
    // Taken before the spin, because the prize is credited when the disk stops and not when it is
    // collected.
    const double before = ChipsOf(game.State());
    game.Tap("SpinnerPanel/spin");
    const int prize = SpinToStop(game);
    EXPECT_TRUE(Contains(kDaily, prize)) << prize;
    json state = game.State();
    EXPECT_EQ(ChipsOf(state), before + prize);  // credited at the stop
    EXPECT_FALSE(state["wheel"]["daily"]);
    // The collect button answers only once coins have begun to land. Collecting then brings the
    // toast and closes the panel but adds no chips, as the unchanged balance below shows.
    game.Advance(3);
    game.Tap("SpinnerPanel/collect");
    state = game.State();
    EXPECT_EQ(state["toasts"], json::array({std::to_string(prize) + " coins added to your account."}));
    EXPECT_EQ(ChipsOf(state), before + prize);
    EXPECT_EQ(WheelQuest(state), 0);  // a daily spin is not the wheel quest's
    game.Advance(1.5);
    EXPECT_FALSE(game.State()["wheel"]["open"]);
    EXPECT_EQ(game.State()["screens"], json::array());

    // Another spin wants a video; it counts the wheel quest and spins the other amounts.
    wheel = OpenWheel(game);
    EXPECT_FALSE(wheel["daily"]);
    EXPECT_EQ(wheel["labels"], json(kVideo));
    EXPECT_TRUE(NodeOf(game, "SpinnerPanel/close")["active"]);
    game.Tap("SpinnerPanel/spin");
    state = game.State();
    EXPECT_EQ(state["alerts"],
              json::parse(R"([{"title":"Get Free Spin","msg":"Watch video for Free Spin"}])"));
    EXPECT_FALSE(state["wheel"]["spinning"]);
    game.Advance(0.5);
    game.Tap("watch");
    EXPECT_EQ(game.State()["ads"]["showing"], "rewarded");
    game.Advance(5.2);
    game.Tap("adClose");
    game.Advance(0.1);
    state = game.State();
    EXPECT_TRUE(state["wheel"]["spinning"]);
    // The quest counts as the video's spin starts. The balance read next is still without the
    // prize, which makes it the base for both payments that follow.
    EXPECT_EQ(WheelQuest(state), 1);
    const double beforeVideo = ChipsOf(state);
    const int second = SpinToStop(game);
    EXPECT_TRUE(Contains(kVideo, second)) << second;
    EXPECT_EQ(ChipsOf(game.State()), beforeVideo + second);

    // "2xcollect" pays the prize a second time, toasting the double; the doubling counts no quest.
    game.Advance(3);
    game.Tap("SpinnerPanel/2xcollect");
    EXPECT_EQ(game.State()["ads"]["showing"], "rewarded");
    game.Advance(5.2);
    game.Tap("adClose");
    game.Advance(0.1);
    state = game.State();
    // With a prize of 500, the stop pays 500 and the second video another 500: the balance is 1000
    // above the base and the toast says 1000, not 500.
    EXPECT_EQ(ChipsOf(state), beforeVideo + 2 * second);
    EXPECT_EQ(state["toasts"], json::array({std::to_string(2 * second) + " coins added to your account."}));
    EXPECT_EQ(WheelQuest(state), 1);
    game.Advance(1.5);
    EXPECT_FALSE(game.State()["wheel"]["open"]);
}

TEST(FreeChipsE2E, WithoutAVideoTheWheelAndTheOfferSayItAndChangeNothing) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    // Read just before the tap on the wheel, with no time passing between, so the launch date
    // stored by the first opening must equal it exactly.
    const json openedAt = game.State()["clock"];
    json wheel = OpenWheel(game);
    EXPECT_FALSE(wheel["daily"]);  // a fresh installation starts its 24 hours as the panel first opens
    EXPECT_EQ(wheel["launchDate"], openedAt);
    game.Tap("SpinnerPanel/spin");
    game.Advance(0.5);
    game.Tap("watch");
    game.Advance(0.5);
    json state = game.State();
    EXPECT_EQ(state["toasts"],
              json::array({"Oops! The Reward video is not available. Please try again later!"}));
    EXPECT_FALSE(state["wheel"]["spinning"]);
    // Null shows that no spin took place, which a zero would not.
    EXPECT_EQ(state["wheel"]["prize"], nullptr);
    // The close button and the back key close the panel when no spin is owed.
    game.Ok({{"cmd", "key"}, {"key", "back"}});
    game.Advance(1);
    EXPECT_FALSE(game.State()["wheel"]["open"]);

    ReopenUntilTheOffer(game);
    game.Advance(1);
    const double chips = ChipsOf(game.State());
    game.Tap("EarnFreeChips/free");
    game.Advance(0.5);
    state = game.State();
    EXPECT_EQ(state["toasts"], json::array({"Reward video not available! Please try again later."}));
    // The offer stays open after the refusal, so the player can try again or close it.
    EXPECT_EQ(state["screens"], json::array({"EarnFreeChips"}));
    EXPECT_EQ(ChipsOf(state), chips);
    game.Tap("EarnFreeChips/close");
    game.Advance(0.6);
    EXPECT_EQ(game.State()["screens"], json::array());
}

TEST(FreeChipsE2E, TheOfferSaysALossAndItsVideoPaysOneOfTheSixteenAmountsAndClosesIt) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    game.Ok({{"cmd", "ads"}, {"slot", "rewarded"}, {"fill", true}});
    game.Advance(2);
    ReopenUntilTheOffer(game);  // each table left early cost its boot: a loss
    game.Advance(1);
    EXPECT_EQ(NodeOf(game, "EarnFreeChips/popup/msg")["text"],
              "Oops, YOU LOST YOUR COIN\nGet upto 5,000 free coins by watching reward ads.");
    const double chips = ChipsOf(game.State());
    game.Tap("EarnFreeChips/free");
    EXPECT_EQ(game.State()["ads"]["showing"], "rewarded");
    game.Advance(5.2);
    game.Tap("adClose");
    game.Advance(1.5);
    json state = game.State();
    // The reward is measured as the balance's change, since the amount is drawn. Any value outside
    // the table, including 0 for an unpaid video, fails the search.
    const double paid = ChipsOf(state) - chips;
    EXPECT_NE(std::find(kRewardAmounts.begin(), kRewardAmounts.end(), paid), kRewardAmounts.end()) << paid;
    EXPECT_EQ(state["screens"], json::array());
}

TEST(FreeChipsE2E, TheMessageIsPlainUnlessTheLastTableLoweredTheBalance) {
    // Only a balance strictly below the earlier one is a loss: 50000 to 49500 is, while an
    // unchanged 49500 or a rise from 1000 to 3000 is not.
    const std::tuple<double, double, bool> cases[] = {
        {0, 50000, false}, {50000, 49500, true}, {49500, 49500, false}, {1000, 3000, false}};
    for (auto [before, now, lost] : cases)
        EXPECT_EQ(EarnFreeChips::Message(before, now).starts_with("Oops, YOU LOST YOUR COIN\n"), lost)
            << before << " " << now;
}

// Left in place, a date in the future would hold the daily spin back for months. Replacing it with
// the present limits the wait to one day.
TEST(FreeChipsE2E, ALaterLaunchDateIsReplacedByNowAndTheSpinIsDueADayLater) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    game.Ok({{"cmd", "setstore"}, {"key", "LaunchDate"}, {"value", "2027-06-01 12:00:00"}});
    // Drops the flushes reported so far, so that the one found below comes from opening the wheel.
    game.State();
    // Done by hand instead of with OpenWheel, whose own State call would use up the flush list and
    // return only the wheel.
    game.Tap("wheel");
    game.Advance(1.5);
    const json state = game.State();
    const json wheel = state["wheel"];
    EXPECT_FALSE(wheel["daily"]);
    EXPECT_TRUE(FlushedTogether(state["flushed"], {"LaunchDate"})) << state["flushed"];
    const std::string now = state["clock"];
    // Year-first dates with padded fields sort as text in the order of time, so plain string
    // comparison is enough.
    EXPECT_LE(wheel["launchDate"].get<std::string>(), now);
    EXPECT_GE(wheel["launchDate"].get<std::string>(), "2026-12-22 10:00:00");
    game.Ok({{"cmd", "key"}, {"key", "back"}});
    game.Advance(1);
    // 86400 seconds are 24 hours, counted from a launch date set moments before, so the spin has
    // just become due.
    game.Ok({{"cmd", "clock"}, {"shift", 86400}});
    EXPECT_TRUE(OpenWheel(game)["daily"]);
}

// The prize and the moved launch date must be stored together: with the prize alone saved, a kill
// would let the player spin again for the same day.
TEST(FreeChipsE2E, ADailyPrizeCreditedAtTheStopKeepsTheDaysSpinUsedThroughAKill) {
    TempDir dir;
    double chips = 0;
    {
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        game.Ok({{"cmd", "setstore"}, {"key", "LaunchDate"}, {"value", "2026-12-20 09:00:00"}});
        OpenWheel(game);
        // Clears the flushes from setting the store and opening the panel; those gathered by
        // SpinToStop then belong to the spin.
        game.State();
        game.Tap("SpinnerPanel/spin");
        json flushed = json::array();
        const int prize = SpinToStop(game, &flushed);
        const json state = game.State();
        EXPECT_TRUE(FlushedTogether(flushed, {"LaunchDate", "playerInfo"})) << flushed;
        chips = ChipsOf(state);
        KillAndWait(game);  // before collecting
        EXPECT_GT(prize, 0);
    }
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    EXPECT_EQ(ChipsOf(game.State()), chips);
    EXPECT_FALSE(OpenWheel(game)["daily"]);
}

TEST(FreeChipsE2E, OneStopPaysOneCollectionHoweverManyCoinsLandAfterIt) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    game.Ok({{"cmd", "setstore"}, {"key", "LaunchDate"}, {"value", "2026-12-20 09:00:00"}});
    OpenWheel(game);
    game.Tap("SpinnerPanel/spin");
    const int prize = SpinToStop(game);
    // Collected as the first coin lands, with thirteen still in flight.
    int waited = 0;
    // Steps of 0.05 seconds catch the button soon after the first coin, for at most five seconds.
    // When the button answers, the loop ends without another count; running out leaves `waited` at
    // 101, which the assertion rejects.
    while (!NodeOf(game, "SpinnerPanel/collect")["interactable"].get<bool>() && waited++ < 100)
        game.Advance(0.05);
    ASSERT_LT(waited, 100);
    // Already includes the prize, so the final balance must equal it: neither a second collection
    // nor a doubling may add to it.
    const double chips = ChipsOf(game.State());
    game.Tap("SpinnerPanel/collect");
    // Landing coins are what enable the buttons, so those arriving after the collection must not
    // enable them again.
    game.Advance(0.3);  // more coins land meanwhile
    EXPECT_FALSE(NodeOf(game, "SpinnerPanel/collect")["interactable"]);
    EXPECT_FALSE(NodeOf(game, "SpinnerPanel/2xcollect")["interactable"]);
    game.Send({{"cmd", "tap"}, {"path", "SpinnerPanel/collect"}});
    game.Send({{"cmd", "tap"}, {"path", "SpinnerPanel/2xcollect"}});
    game.Advance(2);
    const json state = game.State();
    EXPECT_EQ(state["toasts"], json::array({std::to_string(prize) + " coins added to your account."}));
    EXPECT_EQ(ChipsOf(state), chips);
    // No video was shown, so the late tap on "2xcollect" had no effect either.
    EXPECT_EQ(state["ads"]["shown"], json::array());
    EXPECT_FALSE(state["wheel"]["open"]);
}

TEST(FreeChipsE2E, TheDailySwitchMakesEverySpinADailyOne) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir, {"--config", WriteConfig(dir, {{"daily_spin_always", true}})}));
    game.Advance(2);
    // The second round matters most: without the switch, the first daily spin would have used up
    // the day's and the labels would be the video amounts.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const json wheel = OpenWheel(game);
        EXPECT_TRUE(wheel["daily"]);
        EXPECT_EQ(wheel["labels"], json(kDaily));
        game.Tap("SpinnerPanel/spin");
        EXPECT_TRUE(Contains(kDaily, SpinToStop(game)));
        game.Advance(3.5);
        game.Tap("SpinnerPanel/collect");
        game.Advance(1.5);
    }
}

}  // namespace fh::test
