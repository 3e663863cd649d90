// The quests: the stored list, the reports, the badge count, the reset, the cells and the quest
// screen's collect, on in-memory services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/runtime_fixture.h"
#include "platform/automation.h"
#include "platform/json_record.h"
#include "platform/settings.h"
#include "progression/quest_manager.h"
#include "progression/quest_ui.h"

namespace fh::test {

namespace {
using nlohmann::ordered_json;

// Progress alone, in list order, so a failed comparison prints ten numbers instead of whole
// quests.
std::vector<double> Achieved(const std::vector<Quest>& list) {
    std::vector<double> out;
    for (const Quest& q : list) out.push_back(q.AchievedValue);
    return out;
}

// Starts from the built-in table, so titles, kinds, targets and bonuses are the shipped ones.
// Missing entries mean no progress and not collected: {7} is quest 0 at 7 and nine at zero.
std::vector<Quest> WithProgress(std::vector<double> achieved, std::vector<bool> collected = {}) {
    std::vector<Quest> list = quests::BuiltTable();
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].AchievedValue = i < achieved.size() ? achieved[i] : 0;
        list[i].isCompleted = i < collected.size() && collected[i];
    }
    return list;
}

// Also serves as the equality test for whole lists: two lists with the same text agree in every
// member that is stored.
std::string Stored(const std::vector<Quest>& list) {
    QuestData data;
    data.Quests = list;
    return ToJsonText(data);
}
}  // namespace

TEST(QuestTableTest, TheTenQuestsAsShipped) {
    const std::vector<Quest> list = quests::BuiltTable();
    ASSERT_EQ(list.size(), 10u);
    // Written out here instead of being taken from BuiltTable, so a changed title, target or bonus
    // shows up as a failure.
    const char* names[] = {"Play table 5 times",
                           "Play table 10 times",
                           "Play table & Won 5 times",
                           "Play table & Won 10 times",
                           "Collect 15 times timer bonuses",
                           "Get 10 times rewards by wheel",
                           "Play 20 Master tables",
                           "Share game with your 10 friends",
                           "Play & Won Open Misère 5 times",
                           "Purchase any 2 items from store"};
    const double targets[] = {5, 10, 5, 10, 15, 10, 20, 10, 5, 2};
    const double bonuses[] = {1000, 3000, 1500, 4000, 1500, 1000, 5000, 1000, 500, 2000};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].id, i);
        EXPECT_EQ(list[i].Name, names[i]);
        // Kinds start at 1 while ids start at 0, so quest 0 is kind 1 and quest 9 is kind 10.
        EXPECT_EQ(int(list[i].questType), i + 1);
        EXPECT_EQ(list[i].TargetValue, targets[i]);
        EXPECT_EQ(list[i].Bonus, bonuses[i]);
        EXPECT_EQ(list[i].AchievedValue, 0);
        EXPECT_FALSE(list[i].isCompleted);
    }
}

TEST(QuestStoreTest, TheStoredFormKeepsTheMemberOrderAndReadsBack) {
    std::vector<Quest> list = WithProgress({7, 0, 3}, {false, true});
    const std::string text = Stored(list);
    // The ordered type is needed: plain nlohmann::json sorts its keys by name, and the order
    // checked below would be lost.
    const ordered_json j = ordered_json::parse(text);
    ASSERT_EQ(j.size(), 1u);
    ASSERT_TRUE(j["Quests"].is_array());
    std::vector<std::string> members;
    for (auto it = j["Quests"][0].begin(); it != j["Quests"][0].end(); ++it) members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"id", "Name", "questType", "Bonus", "TargetValue",
                                                 "AchievedValue", "isCompleted"}));
    EXPECT_EQ(j["Quests"][8]["Name"], "Play & Won Open Misère 5 times");
    // The kind is stored as a whole number, not as a name; quest 8 holds 9.
    EXPECT_TRUE(j["Quests"][8]["questType"].is_number_integer());
    EXPECT_EQ(j["Quests"][8]["questType"], 9);
    EXPECT_EQ(j["Quests"][1]["isCompleted"], true);

    auto back = quests::Read(text);
    ASSERT_TRUE(back);
    // Writing what was read gives the same text again, so nothing is lost or altered on the way
    // through.
    EXPECT_EQ(Stored(back->Quests), text);
}

TEST(QuestStoreTest, WhatCannotBeReadAndWhatCan) {
    struct Case {
        const char* text;
        bool readable;
    };
    // Three groups. A text that is no object with a Quests array fails, and so does a member of
    // the wrong type, even if just one quest of several has it: there is no partial list. Missing
    // members, unknown members and an empty list are fine. A kind may be written 2.0, being whole,
    // but not 1.5, and true does not pass for 1.
    const Case cases[] = {
        {"not json", false},
        {"[1, 2]", false},
        {"{}", false},
        {R"({"Quests":{}})", false},
        {R"({"Quests":"none"})", false},
        {R"({"Quests":[1]})", false},
        {R"({"Quests":[{"id":"0"}]})", false},
        {R"({"Quests":[{"Name":5}]})", false},
        {R"({"Quests":[{"questType":"1"}]})", false},
        {R"({"Quests":[{"questType":true}]})", false},
        {R"({"Quests":[{"questType":1.5}]})", false},
        {R"({"Quests":[{"Bonus":"1000"}]})", false},
        {R"({"Quests":[{"AchievedValue":null}]})", false},
        {R"({"Quests":[{"isCompleted":1}]})", false},
        {R"({"Quests":[{"id":0},{"isCompleted":"yes"}]})", false},
        {R"({"Quests":[]})", true},
        {R"({"Quests":[{"id":3,"Name":"Mine","questType":2,"extra":[1]}]})", true},
        {R"({"Quests":[{"questType":2.0}]})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto read = quests::Read(c.text, &error);
        EXPECT_EQ(read.has_value(), c.readable);
        // The error text is filled exactly when the read fails, so a caller may rely on either
        // sign.
        EXPECT_EQ(error.empty(), c.readable);
    }
}

// Every report adds to the first quest of its kind, past the target and into a collected one.
TEST(QuestRulesTest, AReportAddsToTheFirstQuestOfItsKindWithoutLimit) {
    struct Case {
        QuestType type;
        int value;
        std::vector<double> before;
        std::vector<bool> collected;
        std::vector<double> after;
        // What AddProgress returns: whether the list had a quest of this kind.
        bool counted;
    };
    // The kind's number picks the quest, whatever the title says: _InviteFriends moves index 8 and
    // _PurchaseCoins index 9. The value is added as given, so 2 moves the count by 2 at once. None
    // and the unlisted 42 match no quest, leave the list alone and return false.
    const Case cases[] = {
        {QuestType::_Play5Game, 1, {}, {}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {QuestType::_Play10Game, 1, {0, 4}, {}, {0, 5, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {QuestType::_Play5Game, 1, {5}, {}, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},  // no cap
        {QuestType::_Won5Game, 1, {0, 0, 5}, {false, false, true}, {0, 0, 6, 0, 0, 0, 0, 0, 0, 0}, true},
        {QuestType::_InviteFriends, 1, {}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, true},
        {QuestType::_PurchaseCoins, 2, {}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, true},
        {QuestType::None, 1, {}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {QuestType(42), 1, {}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        std::vector<Quest> list = WithProgress(c.before, c.collected);
        EXPECT_EQ(quests::AddProgress(list, c.type, c.value), c.counted);
        EXPECT_EQ(Achieved(list), c.after);
    }
    // A stored list with two quests of one kind: the first in list order counts.
    std::vector<Quest> twice = quests::BuiltTable();
    // Gives quest 9 the kind of quest 0, so that two quests compete for the same report.
    twice[9].questType = QuestType::_Play5Game;
    quests::AddProgress(twice, QuestType::_Play5Game, 1);
    EXPECT_EQ(twice[0].AchievedValue, 1);
    EXPECT_EQ(twice[9].AchievedValue, 0);
}

TEST(QuestRulesTest, ThePendingCountIsOfReadyQuestsNotCollected) {
    struct Case {
        std::vector<double> achieved;
        std::vector<bool> collected;
        int pending;
    };
    // Ready means at or past the target: 7 of 5 counts, 9.5 of 10 does not. With all ten done and
    // quests 0 and 2 collected, 10 - 2 = 8 remain. In the last row just quest 9, at 2 of 2, is
    // ready.
    const Case cases[] = {
        {{}, {}, 0},
        {{4}, {}, 0},
        {{5}, {}, 1},
        {{7}, {}, 1},
        {{5}, {true}, 0},
        {{5, 10, 5, 10, 15, 10, 20, 10, 5, 2}, {}, 10},
        {{5, 10, 5, 10, 15, 10, 20, 10, 5, 2}, {true, false, true}, 8},
        {{0, 9.5, 0, 0, 0, 0, 0, 0, 0, 2}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.achieved));
        EXPECT_EQ(quests::PendingCount(WithProgress(c.achieved, c.collected)), c.pending);
    }
}

class QuestManagerTest : public RuntimeTest {
protected:
    // The settings supply the app version that the manager stores along with the quests.
    QuestManagerTest() { services.settings = &settings; }
    ~QuestManagerTest() override {
        // Inst is static and would outlast the test. This destructor runs before the base's, so
        // the manager is detached before the fixture under it is taken down, and the next test
        // finds no manager left over.
        if (QuestManager::Inst) QuestManager::Inst->Detach();
    }
    // Plays a restart: the old manager is detached and a new one starts on the same store. A test
    // therefore sets the store before calling this, and a reference from an earlier call belongs
    // to the manager that was detached.
    QuestManager& Start() {
        if (QuestManager::Inst) QuestManager::Inst->Detach();
        QuestManager* manager = runtime->Persistent().AddChild<QuestManager>();
        // Set after the manager has been added, so the counter covers refreshes from later reports
        // and none from the start itself.
        manager->refreshBadge = [this] { ++badgeRefreshes; };
        return *manager;
    }
    std::vector<Quest> StoredList() {
        auto read = quests::Read(store.GetString("Quest"));
        // A missing or unreadable list comes back empty, so a test has to be sure of a good save
        // before it indexes the result.
        return read ? read->Quests : std::vector<Quest>{};
    }
    Settings settings{nlohmann::json{{"app_version", "2.5"}}};
    int badgeRefreshes = 0;
};

TEST_F(QuestManagerTest, AFreshStartBuildsTheTableAndSavesNothingUntilTheFirstReport) {
    QuestManager& manager = Start();
    EXPECT_EQ(Stored(manager.Quests), Stored(quests::BuiltTable()));
    // Building the table is not a save: a user who never reports progress leaves no key behind.
    EXPECT_FALSE(store.HasKey("Quest"));
    EXPECT_EQ(store.FlushCount(), 0);

    manager.UpdateQuest(QuestType::_ShareGame, 1);
    // One report is one flush, and the version goes into the store with it.
    EXPECT_EQ(store.FlushCount(), 1);
    EXPECT_EQ(store.GetString("version"), "2.5");
    EXPECT_EQ(StoredList()[7].AchievedValue, 1);
    EXPECT_EQ(badgeRefreshes, 1);

    // A kind no quest counts changes nothing and still saves.
    manager.UpdateQuest(QuestType::None, 1);
    // The flush does not depend on a quest having matched: the count goes from 1 to 2.
    EXPECT_EQ(store.FlushCount(), 2);

    EXPECT_EQ(Start().Quests[7].AchievedValue, 1);  // the next run takes the stored list
}

TEST_F(QuestManagerTest, StoredTitlesTargetsAndBonusesAreTheOnesUsed) {
    std::vector<Quest> list = quests::BuiltTable();
    list[0].Name = "Play a table";
    list[0].TargetValue = 1;
    list[0].Bonus = 77;
    store.SetString("Quest", Stored(list));
    QuestManager& manager = Start();
    EXPECT_EQ(manager.Quests[0].Name, "Play a table");
    manager.UpdateQuest(QuestType::_Play5Game, 1);
    // Quest 0 is ready after one play because the stored target is 1; with the shipped target of 5
    // the count would still be 0.
    EXPECT_EQ(manager.pendingQuestCount(), 1);
}

TEST_F(QuestManagerTest, AnUnreadableStoreGivesTheBuiltTableAndItsEventAndTheNextSaveReplacesIt) {
    // Three ways to be unreadable: broken syntax, the list under the wrong key, and a number
    // stored as text.
    for (const char* text : {"{broken", R"({"Quest":[]})", R"({"Quests":[{"AchievedValue":"5"}]})"}) {
        SCOPED_TRACE(text);
        store.SetString("Quest", text);
        // The runtime is shared by all three rounds, so the events of the round before have to go
        // for the count of 1 below to hold.
        runtime->Events().analytics.clear();
        QuestManager& manager = Start();
        EXPECT_EQ(Stored(manager.Quests), Stored(quests::BuiltTable()));
        ASSERT_EQ(runtime->Events().analytics.size(), 1u);
        EXPECT_EQ(runtime->Events().analytics[0].name, "SearilizationException");
        EXPECT_EQ(store.GetString("Quest"), text);  // kept until the next save
        manager.UpdateQuest(QuestType::_Play5Game, 1);
        // The report was added to the built table in memory, so the save writes all ten quests and
        // the bad text is gone.
        EXPECT_EQ(StoredList().size(), 10u);
        EXPECT_EQ(StoredList()[0].AchievedValue, 1);
    }
}

TEST_F(QuestManagerTest, TheLastCollectResetsAllTenInTheSameSave) {
    struct Case {
        std::vector<bool> collected;
        bool reset;
    };
    // Each quest exactly at its target, so the cases differ in the collected marks alone.
    const std::vector<double> done = {5, 10, 5, 10, 15, 10, 20, 10, 5, 2};
    // The reset goes by the marks, not by progress: one quest uncollected is enough to prevent it,
    // and so is a list that is all done with nothing collected.
    const Case cases[] = {
        {{true, true, true, true, true, true, true, true, true, true}, true},
        {{true, true, true, true, true, true, true, true, true, false}, false},
        {{false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.collected));
        store.SetString("Quest", Stored(WithProgress(done, c.collected)));
        QuestManager& manager = Start();
        // Read after Start, so the difference below belongs to checkAllQuest alone.
        const int flushes = store.FlushCount();
        manager.checkAllQuest();
        // One flush with or without the reset, so the list is cleared before it is saved and the
        // store never holds ten collected quests in between.
        EXPECT_EQ(store.FlushCount(), flushes + 1);
        const std::vector<Quest> saved = StoredList();
        EXPECT_EQ(Stored(saved), Stored(manager.Quests));
        if (c.reset) {
            // Equal to the built table as text: progress and marks are both back to their start.
            EXPECT_EQ(Stored(saved), Stored(quests::BuiltTable()));
        } else {
            EXPECT_EQ(Achieved(saved), done);
        }
    }
}

// --- the cells

class QuestCellTest : public RuntimeTest {};

TEST_F(QuestCellTest, SetDataShowsTheQuestCapsItAndPicksTheButton) {
    // The three looks of a cell: btnClaim visible but disabled, btnComplete ready to tap, and
    // btnComplete as a disabled "Collected" sign.
    enum class Shows { Counting, Ready, Collected };
    struct Case {
        double achieved, target, bonus;
        bool collected;
        const char* progress;
        const char* bonusText;
        float fill;
        double kept;  // AchievedValue after SetData
        Shows shows;
    };
    // Progress past the target is cut to it: 7 of 5 shows 5 with a full bar. The mark wins over
    // the numbers, so 2 of 5 already collected still shows Collected. The bar is the plain share,
    // 1200 / 20000 = 0.06. A bonus of 1,500,000 is shown in lac, units of 100,000, hence 15.00.
    const Case cases[] = {
        {0, 5, 1000, false, "(0 / 5)", "1,000", 0, 0, Shows::Counting},
        {3, 5, 1000, false, "(3 / 5)", "1,000", 0.6f, 3, Shows::Counting},
        {1, 3, 500, false, "(1 / 3)", "500", float(1 * 100.0 / 3) / 100, 1, Shows::Counting},
        {5, 5, 3000, false, "(5 / 5)", "3,000", 1, 5, Shows::Ready},
        {7, 5, 1500, false, "(5 / 5)", "1,500", 1, 5, Shows::Ready},
        {5, 5, 1000, true, "(5 / 5)", "1,000", 1, 5, Shows::Collected},
        {2, 5, 1000, true, "(2 / 5)", "1,000", 0.4f, 2, Shows::Collected},
        {1200, 20000, 1500000, false, "(1,200 / 20,000)", "15.00 lac", 0.06f, 1200, Shows::Counting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        // A fresh copy for each case, because SetData changes the quest it is given.
        Quest quest = quests::BuiltTable()[0];
        quest.AchievedValue = c.achieved;
        quest.TargetValue = c.target;
        quest.Bonus = c.bonus;
        quest.isCompleted = c.collected;
        QuestCell* cell = scene->AddChild<QuestCell>(0, Picture{});
        cell->SetData(quest);
        EXPECT_EQ(cell->NameText->Text().text, "Play table 5 times");
        EXPECT_EQ(cell->ProgressText->Text().text, c.progress);
        EXPECT_EQ(cell->BonusText->Text().text, c.bonusText);
        // Compared with a float's tolerance, since shares such as 1 / 3 have no exact value.
        EXPECT_FLOAT_EQ(cell->progress->Image().fillAmount, c.fill);
        // SetData takes the quest by reference and writes the cap back, so showing 7 of 5 leaves 5
        // in the caller's quest. The quest screen relies on this to cap the manager's list.
        EXPECT_EQ(quest.AchievedValue, c.kept);
        switch (c.shows) {
            case Shows::Counting:
                EXPECT_TRUE(cell->btnClaim->active);
                EXPECT_FALSE(cell->btnClaim->Button().interactable);
                EXPECT_EQ(cell->btnClaim->Child("label")->Text().text, "In progress");
                EXPECT_FALSE(cell->btnComplete->active);
                break;
            case Shows::Ready:
                EXPECT_FALSE(cell->btnClaim->active);
                EXPECT_TRUE(cell->btnComplete->active);
                EXPECT_TRUE(cell->btnComplete->Button().interactable);
                EXPECT_EQ(cell->btnComplete->Child("label")->Text().text, "Collect");
                EXPECT_EQ(cell->btnComplete->Button().id, "collect");
                break;
            case Shows::Collected:
                EXPECT_FALSE(cell->btnClaim->active);
                EXPECT_TRUE(cell->btnComplete->active);
                EXPECT_FALSE(cell->btnComplete->InteractableInHierarchy());
                EXPECT_EQ(cell->btnComplete->Child("label")->Text().text, "Collected ✓");
                break;
        }
        cell->Destroy();
        Advance(0.02);
    }
}

// --- the screen

class QuestScreenTest : public QuestManagerTest {
protected:
    // The hooks take the place of the game around the screen and just record their calls. The
    // screen is given no manager, so the tests call Start before this.
    QuestUI& Open() {
        QuestUIHooks hooks;
        // Credit and display go into separate lists because they come at different times: one at
        // the tap, the other after the slide.
        hooks.credit = [this](double amount) { paid.push_back(amount); };
        hooks.showGain = [this](double amount) { shown.push_back(amount); };
        hooks.footerHome = [this] { ++footerHomes; };
        QuestUI* screen = QuestUI::Open(*scene, hooks);
        Advance(0.5);  // the slide in
        return *screen;
    }
    // A tap through the input, as a mouse gives it.
    void Tap(const std::string& path) {
        // The path has to match exactly one node, so a tap on a missing or ambiguous button fails
        // here instead of hitting something else. The ASSERT leaves only this helper.
        auto found = Automation::Match(runtime->Root(), path);
        ASSERT_EQ(found.size(), 1u) << path;
        const Rect r = found[0]->ScreenRect();
        const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
        // Pressed and released at one point with no time between. Going through the input means a
        // button that is disabled or covered behaves as it does for a user, which a direct call
        // would not show.
        runtime->GetInput().PointerDown(centre);
        runtime->GetInput().PointerUp(centre);
    }
    // Both grow for as long as the fixture lives, so a test with several rounds clears the list it
    // checks at the start of each.
    std::vector<double> paid, shown;  // credited at the collect; shown when the screen has gone
    int footerHomes = 0;
};

TEST_F(QuestScreenTest, ItSlidesInWithACellPerQuestAndTheCollectPaysAtOnceShownAfterItSlidesAway) {
    store.SetString("Quest", Stored(WithProgress({7})));
    QuestManager& manager = Start();
    QuestUI& screen = Open();
    EXPECT_EQ(screen.cells.size(), 10u);
    // Position 0 is the resting place, so the slide in has finished.
    EXPECT_EQ(screen._rect->position.x, 0);
    EXPECT_EQ(runtime->ScreenNames(), std::vector<std::string>{"QuestUI"});
    EXPECT_EQ(manager.Quests[0].AchievedValue, 5);  // capped in memory...
    EXPECT_EQ(StoredList()[0].AchievedValue, 7);    // ...and stored only by the next save

    Tap("quest_0/btnComplete");
    EXPECT_TRUE(manager.Quests[0].isCompleted);
    EXPECT_TRUE(StoredList()[0].isCompleted);
    EXPECT_EQ(StoredList()[0].AchievedValue, 5);
    // The footer is released at the tap, without waiting for the slide to end.
    EXPECT_EQ(footerHomes, 1);
    // Checked before any time has passed: the credit comes from the collect itself, not from the
    // end of the slide.
    EXPECT_EQ(paid, std::vector<double>{1000});
    Advance(0.25);
    EXPECT_TRUE(shown.empty());  // still sliding
    // At 0.25 the screen was still moving and at 0.35 it has gone, so the slide ends between the
    // two.
    Advance(0.1);
    EXPECT_EQ(shown, std::vector<double>{1000});
    // Still a single entry: the end of the slide shows the gain but does not credit it a second
    // time.
    EXPECT_EQ(paid, std::vector<double>{1000});
    EXPECT_EQ(QuestUI::Inst, nullptr);
}

// Fault: a second collect in one opening. The screen takes one collect, and only of a ready quest.
TEST_F(QuestScreenTest, OneCollectAnOpeningAndOnlyOfAReadyQuest) {
    struct Case {
        std::vector<double> achieved;
        std::vector<bool> collected;
        std::vector<std::string> taps;  // cell buttons, in order, all within the closing slide
        std::vector<double> paid;
        std::vector<bool> after;  // collected, quest by quest, as stored
    };
    const std::vector<double> all = {5, 10, 5, 10, 15, 10, 20, 10, 5, 2};
    // The first row taps two ready quests and the second row one quest twice; in both the first
    // tap alone pays. In the last row quest 9 is the one still uncollected, so its tap pays 2000
    // and clears all ten marks, and the second tap must not collect anything from the fresh list.
    const Case cases[] = {
        {{5, 10}, {}, {"quest_0/btnComplete", "quest_1/btnComplete"}, {1000}, {true, false}},
        {{5, 10}, {}, {"quest_1/btnComplete", "quest_1/btnComplete"}, {3000}, {false, true}},
        // The last open quest tapped twice: the first tap resets all ten, the second does nothing.
        {all,
         {true, true, true, true, true, true, true, true, true},
         {"quest_9/btnComplete", "quest_9/btnComplete"},
         {2000},
         {false, false, false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.taps));
        // The fixture is the same for all rows, so payments of the row before would otherwise be
        // counted again.
        paid.clear();
        store.SetString("Quest", Stored(WithProgress(c.achieved, c.collected)));
        QuestManager& manager = Start();
        Open();
        for (const std::string& tap : c.taps) {
            Tap(tap);
            // The second tap comes 0.1 after the first, while the closing slide still runs.
            Advance(0.1);
        }
        // Lets the slide finish, so the next row opens its screen with the old one gone.
        Advance(0.5);
        EXPECT_EQ(paid, c.paid);
        const std::vector<Quest> stored = StoredList();
        // Goes by the length of after, so the short rows check just the quests they name.
        for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(stored[i].isCompleted, c.after[i]) << i;
        EXPECT_EQ(Stored(stored), Stored(manager.Quests));
    }

    // Called directly, below the target or collected: ignored.
    paid.clear();
    // Quest 0 is one short (4 of 5) and quest 1 is done but already collected, so neither offers a
    // button to tap; hence the direct calls below.
    store.SetString("Quest", Stored(WithProgress({4, 10}, {false, true})));
    QuestManager& manager = Start();
    QuestUI& screen = Open();
    screen.onCollect(manager.Quests[0]);
    screen.onCollect(manager.Quests[1]);
    Advance(0.5);
    EXPECT_TRUE(paid.empty());
    EXPECT_FALSE(manager.Quests[0].isCompleted);
    // Half a unit of time is longer than the slide, so a screen still there was not closed by
    // either call: a refused collect leaves it open.
    EXPECT_EQ(QuestUI::Inst, &screen);
}

// Fault: the quests entry of the footer stayed dead after the screen's own close.
TEST_F(QuestScreenTest, ItsOwnCloseAndTheBackKeyGiveTheFooterBackButTheFootersCloseDoesNot) {
    Start();
    // The button and the back key are the user's own ways out; "footer" calls onCloseScreen
    // directly.
    for (const char* how : {"close", "back", "footer"}) {
        SCOPED_TRACE(how);
        footerHomes = 0;
        QuestUI& screen = Open();
        if (std::string(how) == "close")
            Tap("QuestUI/_rect/close");
        else if (std::string(how) == "back")
            runtime->Back();
        else
            screen.onCloseScreen();
        // Were this tap taken, the first two rounds would count 2 calls of footerHome and the
        // third would count 1.
        Tap("QuestUI/_rect/close");  // sliding away: taken by nothing
        Advance(0.35);
        EXPECT_EQ(QuestUI::Inst, nullptr);
        // The button and the back key call footerHome once each; onCloseScreen by itself closes
        // the screen without calling it.
        EXPECT_EQ(footerHomes, std::string(how) == "footer" ? 0 : 1);
        EXPECT_TRUE(paid.empty());
    }
}

}  // namespace fh::test
