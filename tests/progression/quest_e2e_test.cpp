// Quests through the automation protocol: the real executable, headless and seeded, its quests set
// up in the store and carried across restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/game_process.h"
#include "e2e/lobby_steps.h"

namespace fh::test {

namespace {
using nlohmann::json;

// These three tables run in step by quest id, 0 to 9: QuestText writes entry i of each into the
// same stored quest, and the tests compare what the screen shows with the same entries. An entry
// added or moved in one has to be added or moved in all three, and the loops count to a fixed ten.
const std::vector<int> kTargets = {5, 10, 5, 10, 15, 10, 20, 10, 5, 2};
const std::vector<int> kBonuses = {1000, 3000, 1500, 4000, 1500, 1000, 5000, 1000, 500, 2000};
const char* const kNames[] = {"Play table 5 times",
                              "Play table 10 times",
                              "Play table & Won 5 times",
                              "Play table & Won 10 times",
                              "Collect 15 times timer bonuses",
                              "Get 10 times rewards by wheel",
                              "Play 20 Master tables",
                              "Share game with your 10 friends",
                              "Play & Won Open Misère 5 times",
                              "Purchase any 2 items from store"};

// The stored form of the ten quests with this progress and these collected.
std::string QuestText(std::vector<double> achieved, std::vector<bool> collected = {}) {
    json list = json::array();
    // Short lists are filled up: a quest past the end of achieved gets 0 and one past the end of
    // collected gets false, so QuestText({5, 10}) is quests 0 and 1 at their targets and eight
    // untouched. The kind is stored one above the id, so quest 7 has questType 8.
    for (int i = 0; i < 10; ++i)
        list.push_back({{"id", i},
                        {"Name", kNames[i]},
                        {"questType", i + 1},
                        {"Bonus", kBonuses[std::size_t(i)]},
                        {"TargetValue", kTargets[std::size_t(i)]},
                        {"AchievedValue", std::size_t(i) < achieved.size() ? achieved[std::size_t(i)] : 0},
                        {"isCompleted", std::size_t(i) < collected.size() && collected[std::size_t(i)]}});
    // Returned as text because the store keeps the list as a string, which is why StoredQuests
    // parses a second time.
    return json{{"Quests", list}}.dump();
}

// What the store holds of the quests, as (achieved, collected); empty without "Quest".
struct Stored {
    std::vector<double> achieved;
    std::vector<bool> collected;
};
Stored StoredQuests(const json& state) {
    Stored s;
    // Without the key both vectors stay empty. Comparing them with ten entries then simply fails,
    // but a caller that indexes them must know that the quests have been saved already.
    if (!state["store"].contains("Quest")) return s;
    const json stored = json::parse(state["store"]["Quest"].get<std::string>());
    for (const json& q : stored["Quests"]) {
        s.achieved.push_back(q["AchievedValue"]);
        s.collected.push_back(q["isCompleted"]);
    }
    return s;
}

// A run whose store holds `quests` from the start: written by one run, read by the next.
class QuestRun {
public:
    // With a list given, a first process puts it into the store and exits, and a second one on the
    // same directory starts with it. Without one the setup is skipped, so the game starts on an
    // empty directory as a fresh install does.
    explicit QuestRun(const std::string& quests = "") {
        if (!quests.empty()) {
            GameProcess setup(LobbyArgs(dir));
            setup.Advance(1);
            setup.Ok({{"cmd", "setstore"}, {"key", "Quest"}, {"value", quests}});
            // The wait matters: the next process uses the same directory, so this one has to be
            // gone, with exit code 0, before that one starts.
            EXPECT_EQ(setup.CloseAndWait(), 0);
        }
        // Held by pointer and created here because the setup run has to be over first; a plain
        // member would start its process before the constructor's body.
        game = std::make_unique<GameProcess>(LobbyArgs(dir));
        game->Advance(2);
        EXPECT_EQ(game->State()["scene"], "Dashboard");
    }
    GameProcess& operator*() { return *game; }
    GameProcess* operator->() { return game.get(); }

    // Declared before game and so destroyed after it: the process object goes while its directory
    // is still there.
    TempDir dir;
    std::unique_ptr<GameProcess> game;
};

void OpenQuests(GameProcess& game) {
    game.Tap("footer_0");
    game.Advance(0.5);
    // The whole list is compared, so another screen left open fails here too. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    ASSERT_EQ(game.State()["screens"], json::array({"QuestUI"}));
}

// Plays the table in front of the user to its end on autoplay and leaves for the lobby; true when
// US won.
bool PlayGameAndLeave(GameProcess& game) {
    game.Ok({{"cmd", "autoplay"}, {"on", true}});
    json state;
    // Bounded at 200 steps of 30, so a game that never ends fails at the check below instead of
    // hanging the test.
    for (int i = 0; i < 200; ++i) {
        game.Advance(30);
        state = game.State();
        if (state["table"]["isGameOver"] == true) break;
    }
    // The loop also ends when its steps run out, so the end of the game has to be checked again
    // before the winner means anything.
    EXPECT_EQ(state["table"]["isGameOver"], true);
    // Taken from the state read at the end of the game, before the user leaves the table.
    const bool usWon = state["table"]["winner"] == 0;
    game.Ok({{"cmd", "autoplay"}, {"on", false}});
    game.Tap("leave");
    game.Advance(1.5);
    EXPECT_EQ(game.State()["scene"], "Dashboard");
    return usWon;
}

bool Has(const json& list, const std::string& text) {
    // Matches a whole element, not a part of one: the toast has to be exactly this text.
    return std::find(list.begin(), list.end(), text) != list.end();
}
}  // namespace

TEST(QuestE2E, AFreshInstallShowsTenQuestsAtZeroAndStoresNoneUntilTheFirstReport) {
    QuestRun run;
    GameProcess& game = *run;
    EXPECT_FALSE(game.State()["store"].contains("Quest"));
    OpenQuests(game);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const std::string cell = "quest_" + std::to_string(i) + "/";
        EXPECT_EQ(NodeOf(game, cell + "NameText")["text"], kNames[i]);
        EXPECT_EQ(NodeOf(game, cell + "ProgressText")["text"],
                  "(0 / " + std::to_string(kTargets[std::size_t(i)]) + ")");
        EXPECT_EQ(NodeOf(game, cell + "progress")["fill"], 0);
        // A quest still counting shows btnClaim, visible but not tappable, and hides btnComplete.
        EXPECT_TRUE(NodeOf(game, cell + "btnClaim")["active"]);
        EXPECT_FALSE(NodeOf(game, cell + "btnClaim")["interactable"]);
        EXPECT_FALSE(NodeOf(game, cell + "btnComplete")["active"]);
    }
    EXPECT_EQ(NodeOf(game, "quest_3/BonusText")["text"], "4,000");
    // With no quest ready the badge is hidden altogether, rather than showing 0.
    EXPECT_FALSE(NodeOf(game, "questBadge")["active"]);
    game.Tap("close");
    game.Advance(0.5);
    EXPECT_FALSE(game.State()["store"].contains("Quest"));  // opening and closing is no change

    game.Tap("share");
    const json state = game.State();
    // No answer was set for the share sheet in this test, and the share still counts: index 7 goes
    // to 1. The save writes all ten quests, not just the one that changed.
    EXPECT_EQ(StoredQuests(state).achieved, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(state["store"].contains("version"));
}

TEST(QuestE2E, AStoredListThatCannotBeReadGivesTheTableAndItsEventUntilTheNextSaveReplacesIt) {
    TempDir dir;
    {
        GameProcess setup(LobbyArgs(dir));
        setup.Advance(1);
        // Well-formed JSON with a Quests array, so the parse itself succeeds; the text "yes" where
        // a boolean belongs is what makes it unreadable.
        setup.Ok({{"cmd", "setstore"}, {"key", "Quest"}, {"value", R"({"Quests":[{"isCompleted":"yes"}]})"}});
        EXPECT_EQ(setup.CloseAndWait(), 0);
    }
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    json state = game.State();
    int events = 0;
    // Counted rather than searched for, so a second event for the same bad list would fail as
    // well.
    for (const json& e : state["analytics"]) events += e["name"] == "SearilizationException" ? 1 : 0;
    EXPECT_EQ(events, 1);
    // Starting up has not touched the bad text; the share further down is what replaces it.
    EXPECT_EQ(state["store"]["Quest"], R"({"Quests":[{"isCompleted":"yes"}]})");
    OpenQuests(game);
    // The stored list had a single quest, so a tenth one with its title and target can only come
    // from the built-in table.
    EXPECT_EQ(NodeOf(game, "quest_9/NameText")["text"], kNames[9]);
    EXPECT_EQ(NodeOf(game, "quest_9/ProgressText")["text"], "(0 / 2)");
    game.Tap("close");
    game.Advance(0.5);
    game.Tap("share");
    EXPECT_EQ(StoredQuests(game.State()).achieved, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
}

TEST(QuestE2E, AShareCountsOnlyWhenTheSheetSaysShared) {
    QuestRun run;
    GameProcess& game = *run;
    // Neither a missing answer nor an unknown one is accepted or taken as some default.
    EXPECT_EQ(game.Send({{"cmd", "share"}})["ok"], false);
    EXPECT_EQ(game.Send({{"cmd", "share"}, {"answer", "maybe"}})["ok"], false);
    struct Step {
        const char* answer;
        double after;
    };
    // The order matters. The first "shared" creates the stored list, without which index 7 below
    // would not exist; "cancelled" and "none" must then leave the 1 alone, and the last "shared"
    // shows that counting goes on after them.
    for (Step step : {Step{"shared", 1}, Step{"cancelled", 1}, Step{"none", 1}, Step{"shared", 2}}) {
        SCOPED_TRACE(step.answer);
        game.Ok({{"cmd", "share"}, {"answer", step.answer}});
        game.Tap("share");
        game.Advance(0.2);
        EXPECT_EQ(StoredQuests(game.State()).achieved[7], step.after);
    }
}

TEST(QuestE2E, AGameAddsToThePlayQuestsTheWinQuestsOnAWinAndTheMasterQuestAtTwentyThousand) {
    QuestRun run;
    GameProcess& game = *run;
    // Carried through both games of the one process, so after the second the two play quests stand
    // at 2 and the master quest at 1.
    std::vector<double> expected(10, 0);
    // One boot below the master quest's level and one at it; just the second may move index 6.
    for (double boot : {500.0, 20000.0}) {
        SCOPED_TRACE(boot);
        // The quick start is expected to seat the user at boot 500, while 20000 is chosen from the
        // table list. The check of boot_amount below confirms both.
        if (boot == 500) {
            game.Tap("playNow");
        } else {
            game.Tap("playTable");
            game.Advance(1);
            game.Tap("boot_4");
        }
        game.Advance(1.5);
        ASSERT_EQ(game.State()["scene"], "Playing");
        ASSERT_EQ(game.State()["table"]["boot_amount"], boot);
        const bool usWon = PlayGameAndLeave(game);
        expected[0] += 1;
        expected[1] += 1;
        // Who wins is left to the game, so the expectation follows the winner it reported: a win
        // adds to both win quests and a loss to neither.
        expected[2] += usWon ? 1 : 0;
        expected[3] += usWon ? 1 : 0;
        expected[6] += boot == 20000 ? 1 : 0;
        // A copy, so entries 4 and 8 can be blanked to match the zeros in expected. The size is
        // tested before that because an empty list must reach the comparison and fail there, not
        // be written out of range.
        std::vector<double> achieved = StoredQuests(game.State()).achieved;
        // An Open Misère the user made on the way counts on quest 8, and the timed bonus that became
        // ready during the game on quest 4 when the lobby shows it; nothing else moves.
        if (achieved.size() == 10) achieved[8] = achieved[4] = 0;
        EXPECT_EQ(achieved, expected);
    }
}

TEST(QuestE2E, TheBadgeCountsReadyQuestsNotCollectedAndTheBonusArrivesAfterTheSlideWithItsToast) {
    // Quest 0 is past its target (7 of 5), quest 1 exactly on it (10 of 10), quest 2 done but
    // collected, and quest 3 short (3 of 10). That leaves two to collect, hence the badge's 2.
    QuestRun run(QuestText({7, 10, 5, 3}, {false, false, true}));
    GameProcess& game = *run;
    EXPECT_TRUE(NodeOf(game, "questBadge")["active"]);
    EXPECT_EQ(NodeOf(game, "questCountText")["text"], "2");

    OpenQuests(game);
    // The 7 is shown as the target, 5, and the bar is full rather than past its end.
    EXPECT_EQ(NodeOf(game, "quest_0/ProgressText")["text"], "(5 / 5)");
    EXPECT_EQ(NodeOf(game, "quest_0/progress")["fill"], 1);
    EXPECT_EQ(StoredQuests(game.State()).achieved[0], 7);  // capped by the next save only
    EXPECT_EQ(NodeOf(game, "quest_2/btnComplete/label")["text"], "Collected ✓");
    EXPECT_FALSE(NodeOf(game, "quest_2/btnComplete")["interactable"]);
    EXPECT_EQ(NodeOf(game, "quest_1/btnComplete/label")["text"], "Collect");

    json state = game.State();
    const double chips = ChipsOf(state);
    // Taken just before the tap, so the difference is what the collect alone wrote.
    const int flushes = state["flushes"];
    game.Tap("quest_1/btnComplete");
    game.Advance(0.2);
    state = game.State();
    // Still sliding, and already paid: the chips and the collected quest in one flush.
    EXPECT_EQ(ChipsOf(state), chips + 3000);
    EXPECT_EQ(json::parse(state["store"]["playerInfo"].get<std::string>())["myInfo"]["chip"], chips + 3000);
    EXPECT_EQ(state["flushes"], flushes + 1);
    // The money is in the account, but its message waits until the screen has gone.
    EXPECT_FALSE(Has(state["toasts"], "3000 coins added to your account."));
    EXPECT_EQ(StoredQuests(state).collected,
              (std::vector<bool>{false, true, true, false, false, false, false, false, false, false}));
    // Opening the screen capped the 7 to 5 in memory, and the collect's save is the one that
    // carries the cap into the store.
    EXPECT_EQ(StoredQuests(state).achieved[0], 5);
    EXPECT_EQ(NodeOf(game, "questCountText")["text"], "1");
    game.Advance(0.2);
    state = game.State();
    EXPECT_EQ(ChipsOf(state), chips + 3000);
    // At 0.4 after the tap the slide is over and the screen is off the list; the chips are the
    // same as during the slide, so its end pays nothing more.
    EXPECT_EQ(state["screens"], json::array());
    game.Advance(1.1);
    EXPECT_TRUE(Has(game.State()["toasts"], "3000 coins added to your account."));
    EXPECT_EQ(json::parse(game.State()["store"]["playerInfo"].get<std::string>())["myInfo"]["chip"],
              chips + 3000);
}

TEST(QuestE2E, TheLastCollectResetsAllTenInOneSave) {
    // Quests 8 and 9 can be completed: with them collected too, the reset comes.
    QuestRun run(QuestText({5, 10, 5, 10, 15, 10, 20, 10, 5, 3},
                           {true, true, true, true, true, true, true, true, true, false}));
    GameProcess& game = *run;
    OpenQuests(game);
    const json before = game.State();
    const int flushes = before["flushes"];
    // Both taps come before any further time passes. The first collects quest 9 and sets off the
    // reset; the second must find nothing to collect.
    game.Ok({{"cmd", "doubletap"}, {"path", "quest_9/btnComplete"}});
    const json state = game.State();
    EXPECT_EQ(StoredQuests(state).achieved, std::vector<double>(10, 0));
    EXPECT_EQ(StoredQuests(state).collected, std::vector<bool>(10, false));
    EXPECT_EQ(state["flushes"], flushes + 1);  // the collect, its bonus and the reset in one save
    // The last quest's own bonus, 2000, is paid although its collected mark is wiped by the reset
    // in the same save.
    EXPECT_EQ(ChipsOf(state), ChipsOf(before) + 2000);
    // Time for the slide to finish, in case its end were to pay again.
    game.Advance(0.5);
    EXPECT_EQ(ChipsOf(game.State()), ChipsOf(before) + 2000);  // paid once
    OpenQuests(game);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(NodeOf(game, "quest_" + std::to_string(i) + "/ProgressText")["text"],
                  "(0 / " + std::to_string(kTargets[std::size_t(i)]) + ")");
}

// Fault: a second collect in one opening paid the second bonus, lost the first, and marked both.
TEST(QuestE2E, ASecondCollectDuringTheSlideIsNotTaken) {
    QuestRun run(QuestText({5, 10}));
    GameProcess& game = *run;
    OpenQuests(game);
    const double chips = ChipsOf(game.State());
    game.Tap("quest_0/btnComplete");
    // Well inside the closing slide, so the second button is still on the screen when it is
    // tapped.
    game.Advance(0.1);
    game.Tap("quest_1/btnComplete");
    game.Advance(0.5);
    const json state = game.State();
    // The first bonus alone: 3000 would mean the second had taken its place, 4000 that both were
    // paid.
    EXPECT_EQ(ChipsOf(state), chips + 1000);
    EXPECT_EQ(StoredQuests(state).collected[0], true);
    EXPECT_EQ(StoredQuests(state).collected[1], false);
    // Quest 1 stays ready and uncollected, so the badge still counts it and it can be collected at
    // a later opening.
    EXPECT_EQ(NodeOf(game, "questCountText")["text"], "1");
}

// Fault: the quests entry of the footer stayed dead after the screen's own close.
TEST(QuestE2E, AfterItsOwnCloseOrTheBackKeyTheQuestsOpenAgain) {
    QuestRun run;
    GameProcess& game = *run;
    for (const char* how : {"close", "back"}) {
        SCOPED_TRACE(how);
        OpenQuests(game);
        // The footer entry is disabled while its screen is open, so each way of closing has to
        // enable it again.
        EXPECT_FALSE(NodeOf(game, "footer_0")["interactable"]);
        if (std::string(how) == "close")
            game.Tap("close");
        else
            game.Ok({{"cmd", "key"}, {"key", "back"}});
        game.Advance(0.5);
        EXPECT_EQ(game.State()["screens"], json::array());
        EXPECT_TRUE(NodeOf(game, "footer_0")["interactable"]);
    }
    // The second pass of the loop opened the quests after "close"; this opens them once more after
    // the back key.
    OpenQuests(game);
}

}  // namespace fh::test
