// The level bands and the level-up popup, on in-memory services.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../platform/runtime_fixture.h"
#include "core/settlement.h"
#include "platform/json_record.h"
#include "platform/settings.h"
#include "progression/level_manager.h"
#include "progression/level_up_popup.h"

namespace fh::test {

namespace {
// Checks the level rules from the plain functions outwards. First come the answers worked out from
// a table and a win count, then the settlement flag, then the manager that loads and saves the
// table, and last the popup that pays a band's bonus. The manager and the popup are reached
// through a static Inst, so the fixtures detach the manager when they end. The popup tests replace
// the game's coin, video and reward calls with hooks that record into the fixture, and move time
// by hand.
std::vector<std::string> Names(const std::vector<Level>& levels) {
    std::vector<std::string> names;
    for (const Level& l : levels) names.push_back(l._levelName);
    return names;
}
}  // namespace

TEST(LevelAnswersTest, TheBandReachedTheNextAndTheProgressByGamesWon) {
    struct Case {
        int wins;
        const char* reached;
        const char* upcoming;
        float progress;
    };
    // A band counts as reached once its target is met, and progress runs from its start to its
    // target. At 35 wins the band 20-50 gives (35 - 20) / 30 = 0.5, and at 449 the band 200-450
    // gives 249 / 250. Below 5 wins the first band answers both questions. From 1000 on no band is
    // left to come, so the first one answers again.
    const Case cases[] = {
        {0, "1-5", "1-5", 0.f},        {4, "1-5", "1-5", 0.8f},
        {5, "1-5", "5-10", 0.f},       {20, "10-20", "20-50", 0.f},
        {35, "10-20", "20-50", 0.5f},  {449, "150-200", "200-450", 249.f / 250.f},
        {450, "200-450", "450+", 0.f}, {1000, "450+", "1-5", 200.f},  // past the last band: wins / 5
        {1003, "450+", "1-5", 200.6f},
    };
    const std::vector<Level> bands = LevelManager::BuiltTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wins);
        EXPECT_EQ(ClearLevel(bands, c.wins)._levelName, c.reached);
        EXPECT_EQ(UpcomingLevel(bands, c.wins)._levelName, c.upcoming);
        EXPECT_FLOAT_EQ(LevelProgress(bands, c.wins), c.progress);
    }
}

TEST(LevelAnswersTest, AWinOntoABandsTargetRaisesTheFlagAndNoOtherDoes) {
    std::vector<int> targets;
    for (const Level& l : LevelManager::BuiltTable()) targets.push_back(l._targetGameWon);
    struct Case {
        int winsBefore;
        bool flag;
    };
    // The flag depends on the count after the win: 4 + 1 = 5 and 999 + 1 = 1000 are targets, while
    // 5 + 1 = 6 and 998 + 1 = 999 are not.
    for (Case c : {Case{4, true}, Case{5, false}, Case{9, true}, Case{998, false}, Case{999, true},
                   Case{1000, false}}) {
        SettlementInput in;
        in.winner = 0;
        in.boot = 500;
        in.stats.totalGameWon = c.winsBefore;
        in.levelTargets = targets;
        EXPECT_EQ(SettleGame(in).writePendingLevel, c.flag) << c.winsBefore;
        in.winner = 1;  // a loss never does
        EXPECT_FALSE(SettleGame(in).writePendingLevel);
    }
}

class LevelManagerTest : public RuntimeTest {
protected:
    LevelManagerTest() { services.settings = &settings; }
    ~LevelManagerTest() override {
        if (LevelManager::Inst) LevelManager::Inst->Detach();
    }
    LevelManager& Start() {
        // The old manager is detached first, so a second Start within one test brings up a new
        // manager that reads the store again. Take the returned reference anew after each call.
        if (LevelManager::Inst) LevelManager::Inst->Detach();
        return *runtime->Persistent().AddChild<LevelManager>();
    }
    Settings settings{nlohmann::json{{"app_version", "2.5"}}};
};

TEST_F(LevelManagerTest, WithoutAStoredTableTheBuiltOneServes) {
    LevelManager& levels = Start();
    EXPECT_EQ(Names(levels.Levels),
              (std::vector<std::string>{"1-5", "5-10", "10-20", "20-50", "50-80", "80-120", "120-150",
                                        "150-200", "200-450", "450+"}));
    EXPECT_EQ(levels.targetlevel(), 1000);
    EXPECT_EQ(levels.Targets(), (std::vector<int>{5, 10, 20, 50, 80, 120, 150, 200, 450, 1000}));
    EXPECT_EQ(levels.Levels[9]._bonusChips, 5000);
    EXPECT_FLOAT_EQ(levels.Levels[3]._targetFactor, 0.8f);
    EXPECT_EQ(levels.getClearLevel()._level, 0);  // no game state: no wins
}

// A stored table is taken only when the answers can work on it; anything else would read past the
// list or divide by nothing.
TEST_F(LevelManagerTest, AStoredTableIsTakenOnlyWhenSound) {
    const auto built = LevelManager::BuiltTable();
    // Each variant starts from the built table and changes one thing, so a refusal can be put down
    // to that change alone.
    auto table = [&](auto change) {
        LevelData data{built};
        change(data.Levels);
        return ToJsonText(data);
    };
    struct Case {
        const char* name;
        std::string stored;
        bool taken;
    };
    // A sound table has exactly ten bands, none starting below 0, each with its target above its
    // start, and targets that rise. The falling target shows why width alone is not enough: band 5
    // becomes 0 to 70, which has a width, but the band before it already ends at 80. The first
    // case is the only one taken, and its new name proves it was read.
    const Case cases[] = {
        {"renamed", table([](auto& l) { l[0]._levelName = "Rookie"; }), true},
        {"no bands", R"({"Levels":[]})", false},
        {"nine bands", table([](auto& l) { l.pop_back(); }), false},
        {"eleven bands", table([](auto& l) { l.push_back(l.back()); }), false},
        {"a band of no width", table([](auto& l) { l[3]._winFrom = l[3]._targetGameWon; }), false},
        {"a band starting below 0", table([](auto& l) { l[0]._winFrom = -1; }), false},
        {"out of order", table([](auto& l) { std::swap(l[1], l[2]); }), false},
        {"a falling target", table([](auto& l) { l[5]._winFrom = 0, l[5]._targetGameWon = 70; }), false},
        {"not JSON", "{\"Levels\":[", false},
        {"a wrong type", R"({"Levels":[{"_level":"zero"}]})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text has to be in the store before Start, because the table is read when the manager
        // starts.
        store.SetString("Achivements", c.stored);
        LevelManager& levels = Start();
        EXPECT_EQ(levels.Levels[0]._levelName, c.taken ? "Rookie" : "1-5");
        EXPECT_EQ(levels.Levels.size(), 10u);
        // These counts cover the start, a band's edge, the last win before the end, and counts
        // past the last band. Each must give a finite progress, whichever table was chosen.
        for (int wins : {0, 5, 999, 1000, 5000})
            EXPECT_TRUE(std::isfinite(LevelProgress(levels.Levels, wins))) << wins;
    }
    store.SetInt("Achivements", 3);  // a number where the text belongs
    EXPECT_EQ(Start().Levels[0]._levelName, "1-5");
}

TEST_F(LevelManagerTest, SaveDataWritesTheTableThatTheNextStartReads) {
    LevelManager& levels = Start();
    levels.Levels[9]._bonusChips = 7500;
    levels.SaveData();
    EXPECT_EQ(store.GetString("version"), "2.5");
    const std::string text = store.GetString("Achivements");
    // Position 0 means the text must begin this way, which fixes the order of the fields and how
    // numbers are written: the bonus with a decimal point, the target as a whole number.
    EXPECT_EQ(
        text.find(R"({"Levels":[{"_level":0,"_levelName":"1-5","_bonusChips":500.0,"_targetGameWon":5,)"), 0u)
        << text;
    EXPECT_EQ(Start().Levels[9]._bonusChips, 7500);
}

// --- the level-up popup

class LevelUpTest : public RuntimeTest {
protected:
    LevelUpTest() {
        runtime->Persistent().AddChild<LevelManager>();
        // A waiting level-up of band 0, so the popup offers 500, or 1000 when doubled.
        store.SetInt("pendingLevel", 0);
    }
    ~LevelUpTest() override {
        if (LevelManager::Inst) LevelManager::Inst->Detach();
    }
    LevelUpPopup& Open() {
        LevelUpHooks hooks;
        // Amounts are kept in a list and not summed, so one payment of 1000 can be told from two
        // of 500.
        hooks.coinAdd = [this](double amount) {
            paid.push_back(amount);
            return true;
        };
        // The popup's reward handler is kept here, and a test calls it at the moment it wants the
        // video to hand over its reward.
        hooks.setRewardCallback = [this](std::function<void()> fn) { reward = std::move(fn); };
        hooks.showRewardedVideo = [this] { ++videos; };
        LevelUpPopup* popup = LevelUpPopup::Open(*scene, hooks);
        Advance(1.1);  // the opening animations
        return *popup;
    }
    // A tap through the input, as a mouse gives it.
    void Tap(const std::string& id) {
        Node* button = LevelUpPopup::Inst ? LevelUpPopup::Inst->box->Child(id) : nullptr;
        ASSERT_NE(button, nullptr) << id;
        // The rectangle is read at the time of the tap, so Open lets the opening animations finish
        // first. A failed assertion above leaves only this helper, not the test that called it.
        const Rect r = button->ScreenRect();
        const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
        runtime->GetInput().PointerDown(centre);
        runtime->GetInput().PointerUp(centre);
    }

    std::vector<double> paid;
    std::function<void()> reward;
    int videos = 0;
};

TEST_F(LevelUpTest, ItAnnouncesTheBandAndItsRewardAndOnlyACollectClosesIt) {
    LevelUpPopup& popup = Open();
    EXPECT_EQ(popup.LevelText->Text().text, "YOU REACHED 1-5 Level");
    EXPECT_EQ(popup.msg->Text().text, "Congratulations!, You have rewarded 500 coins. COLLECT NOW");
    EXPECT_EQ(popup.amount, 500);
    EXPECT_EQ(runtime->ScreenNames(), std::vector<std::string>{"LevelUpPopup"});
    EXPECT_NEAR(popup.box->position.y, -208, 1);
    EXPECT_EQ(popup.popup->scale.x, 1);
    runtime->Back();
    runtime->GetInput().PointerDown({40, 40});  // the backdrop
    runtime->GetInput().PointerUp({40, 40});
    Advance(1);
    EXPECT_EQ(LevelUpPopup::Inst, &popup);
    EXPECT_TRUE(paid.empty());
}

// However the taps and the video's reward fall during the half-second close, the reward is paid
// once: the plain amount, or the doubled one when the video came first.
TEST_F(LevelUpTest, TheRewardIsPaidOnce) {
    struct Case {
        std::vector<std::string> steps;  // "collect", "2xcollect", "reward" (the video's hand-over), "wait"
        std::vector<double> paid;
    };
    // Whichever claim comes first settles the amount. With "2xcollect", "collect", "reward" the
    // video has been asked for, the plain 500 is then collected, and the late reward adds nothing.
    // With "2xcollect", "reward", "collect" the doubled 1000 is paid and the tap adds nothing.
    const Case cases[] = {
        {{"collect"}, {500}},
        {{"collect", "collect"}, {500}},
        {{"2xcollect", "reward"}, {1000}},
        {{"2xcollect", "reward", "collect"}, {1000}},
        {{"2xcollect", "reward", "reward"}, {1000}},
        {{"2xcollect", "wait", "collect"}, {500}},  // no video came: the popup stayed open
        {{"2xcollect", "collect", "reward"}, {500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.steps));
        paid.clear();
        // The cases share one fixture. The last popup's handler is dropped and the key set again,
        // because paying has removed it.
        reward = nullptr;
        store.SetInt("pendingLevel", 0);
        Open();
        for (const std::string& step : c.steps) {
            if (step == "reward") {
                ASSERT_TRUE(reward);
                reward();
            } else if (step == "wait") {
                Advance(2);
            } else {
                Tap(step);
                // One tenth of a second keeps the next step inside the half-second close, when the
                // popup still exists and can be tapped again.
                Advance(0.1);
            }
        }
        EXPECT_EQ(paid, c.paid);
        EXPECT_FALSE(store.HasKey("pendingLevel"));
        // This outlasts the half-second close, so the popup must be gone by the next line.
        Advance(0.6);
        EXPECT_EQ(LevelUpPopup::Inst, nullptr);
        if (reward) reward();  // a later video: its handler died with the popup
        EXPECT_EQ(paid, c.paid);
    }
}

TEST(PlainDecimalTest, TheShortestPlainForm) {
    struct Case {
        double amount;
        const char* text;
    };
    // No exponent, no grouping commas and no trailing zeros: 1e6 is written in full, and
    // 1234567.25 keeps all nine digits, more than a default stream would print.
    for (Case c : {Case{500, "500"}, Case{5000, "5000"}, Case{1234.5, "1234.5"}, Case{0.1, "0.1"},
                   Case{1e6, "1000000"}, Case{1234567.25, "1234567.25"}, Case{0, "0"}})
        EXPECT_EQ(PlainDecimal(c.amount), c.text) << c.amount;
}

}  // namespace fh::test
