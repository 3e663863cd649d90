// The score card and the game's end, with whole games played by the user's autoplay.
#include "table/score_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "core/helpers.h"
#include "platform/store.h"
#include "screens/alert_ui.h"
#include "table/table_automation.h"
#include "table/table_fixture.h"

namespace fh::test {

class GameEndTest : public TableTest {
protected:
    // Plays the table's game to its end on autoplay; the score card is then open.
    void PlayToTheEnd() {
        SetAutoplay(true);
        ASSERT_TRUE(AdvanceUntil([&] { return PlayingScript::Inst && Table().isGameOver && ScoreCardOpen(); },
                                 6000, 0.5));
        SetAutoplay(false);
        Advance(0.5);
    }
    std::vector<int> RobotIds() {
        std::vector<int> ids;
        for (std::size_t seat = 1; seat < Gs()._playersUIInfo.size(); ++seat)
            ids.push_back(Gs()._playersUIInfo[seat].info->id);
        return ids;
    }
};

// Two games: the table's generator gives one to US and one to THEM.
class FinishedGameTest : public GameEndTest, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(BothSides, FinishedGameTest, ::testing::Values(6, 1));

TEST_P(FinishedGameTest, TheWinnerIsPaidAndCountedOnceAndAFinishedGameDealsNoMore) {
    random.Seed(std::uint64_t(GetParam()));
    SeatTable();
    Gs()._profileInfo.userStatistic.totalGameWon = 4;  // a win now reaches the first level band
    PlayToTheEnd();
    const UserStatistics stats = Gs()._profileInfo.userStatistic;
    const double chips = Gs()._profileInfo.myInfo->chip;
    const bool usWon = Table().winner == 0;
    EXPECT_EQ(chips, usWon ? 49500 + 1000 : 49500);
    EXPECT_EQ(stats.totalGameWon, usWon ? 5 : 4);
    EXPECT_EQ(stats.totalGameLoss, usWon ? 0 : 1);
    EXPECT_EQ(stats.totalGamePlay, 1);
    EXPECT_EQ(store.Get("pendingLevel").has_value(), usWon);
    // Written at once, not at the next lobby.
    const auto saved = nlohmann::json::parse(store.GetString("playerInfo"));
    EXPECT_EQ(saved["myInfo"]["chip"], chips);
    EXPECT_EQ(saved["userStatistic"]["totalGameWon"], stats.totalGameWon);
    EXPECT_EQ(saved["userStatistic"]["totalGameLoss"], stats.totalGameLoss);
    EXPECT_NE(Find("playAgain"), nullptr);
    EXPECT_NE(Find("leave"), nullptr);
    EXPECT_FALSE(Find("ScoreCard/_rect/close")->active);

    // The sheet's last line is the game's end, and the hand records add up to it.
    const auto& sheet = Gs().RoundScore;
    ASSERT_FALSE(sheet.empty());
    const auto records = TableHands();
    int us = 0, them = 0, scored = 0;
    for (const auto& r : records) {
        if (r["score"].is_null()) continue;
        us += r["score"][0].get<int>();
        them += r["score"][1].get<int>();
        ++scored;
        EXPECT_EQ(r["totals"], nlohmann::ordered_json::array({us, them}));
    }
    EXPECT_EQ(scored, int(sheet.size()));
    EXPECT_EQ(sheet.back().score, (std::vector<int>{us, them}));
    EXPECT_EQ(Table().PlayingRound, int(sheet.size()));

    // The back key closes the card: no new hand of the finished game.
    runtime->Back();
    Advance(3);
    EXPECT_FALSE(ScoreCardOpen());
    EXPECT_TRUE(Engine().hand().over());
    EXPECT_TRUE(Engine().UserCards.empty());
    EXPECT_FALSE(Table().isPlaying);

    // Showing the card again shows the result, and pays nothing more.
    Tap("scoreCard");
    Advance(1);
    ASSERT_TRUE(ScoreCardOpen());
    EXPECT_TRUE(ScoreCard::Inst->winMsgImg[0]->active);
    EXPECT_EQ(Gs()._profileInfo.myInfo->chip, chips);
    EXPECT_EQ(Gs()._profileInfo.userStatistic.totalGameWon, stats.totalGameWon);
    EXPECT_EQ(Gs()._profileInfo.userStatistic.totalGameLoss, stats.totalGameLoss);
    runtime->Back();
    Advance(3);
    EXPECT_TRUE(Engine().UserCards.empty());
    EXPECT_EQ(Gs().RoundScore.size(), sheet.size());

    // Every completed hand is a line of hands.jsonl, the same records the protocol gives.
    auto text = ReadFile(DataPath("hands.jsonl"));
    ASSERT_TRUE(text);
    std::istringstream lines(*text);
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(n, records.size());
        EXPECT_EQ(nlohmann::ordered_json::parse(line), records[n]) << n;
        ++n;
    }
    EXPECT_EQ(n, records.size());
}

TEST_F(GameEndTest, AFinishedGameShownThreeTimesReportsItsQuestsAndLevelOnceAndNeverPaysARobot) {
    std::vector<std::pair<QuestType, int>> quests;
    TableLinks::Get().updateQuest = [&](QuestType type, int value) {
        if (type != QuestType::_InviteFriends)
            quests.emplace_back(type, value);  // a hand's report, not the end's
    };
    SeatTable();
    Gs()._profileInfo.userStatistic.totalGameWon = 4;  // a win now reaches the first level band
    std::vector<double> robotChips;
    ASSERT_TRUE(AdvanceUntil([&] { return Engine().HasHand(); }, 10));  // the fees are in
    for (std::size_t seat = 1; seat < 4; ++seat) robotChips.push_back(Gs()._playersUIInfo[seat].info->chip);
    PlayToTheEnd();
    const bool usWon = Table().winner == 0;
    const std::vector<std::pair<QuestType, int>> once =
        usWon
            ? std::vector<std::pair<QuestType, int>>{{QuestType::_Won5Game, 1},
                                                     {QuestType::_Won10Game, 1},
                                                     {QuestType::_Play5Game, 1},
                                                     {QuestType::_Play10Game, 1}}
            : std::vector<std::pair<QuestType, int>>{{QuestType::_Play5Game, 1}, {QuestType::_Play10Game, 1}};
    EXPECT_EQ(quests, once);
    EXPECT_EQ(store.Get("pendingLevel").has_value(), usWon);
    store.DeleteKey("pendingLevel");
    const double chips = Gs()._profileInfo.myInfo->chip;

    for (int showing = 0; showing < 2; ++showing) {
        runtime->Back();
        Advance(3);
        ASSERT_FALSE(ScoreCardOpen());
        Tap("scoreCard");
        Advance(1);
        ASSERT_TRUE(ScoreCardOpen());
        EXPECT_TRUE(ScoreCard::Inst->winMsgImg[0]->active);
    }
    EXPECT_EQ(quests, once);
    EXPECT_FALSE(store.Get("pendingLevel").has_value());
    EXPECT_EQ(Gs()._profileInfo.myInfo->chip, chips);
    for (std::size_t seat = 1; seat < 4; ++seat)
        EXPECT_EQ(Gs()._playersUIInfo[seat].info->chip, robotChips[seat - 1]) << "seat " << seat;
}

TEST_F(GameEndTest, PlayAgainKeepsTheSeatsUntilARobotCannotPayAndThenSeatsAfresh) {
    SeatTable();
    const std::vector<int> seated = RobotIds();
    PlayToTheEnd();
    Tap("playAgain");
    Advance(1.1);
    ASSERT_NE(PlayingScript::Inst, nullptr);
    ASSERT_EQ(Table().pot, 0);  // a new table, its fee still to come
    EXPECT_TRUE(Gs().RoundScore.empty());
    EXPECT_EQ(RobotIds(), seated);  // the same seats play a new game
    EXPECT_TRUE(AdvanceUntil([&] { return Table().pot == 2000; }, 10));

    PlayToTheEnd();
    // A robot left with less than the boot amount would go below zero at the next fee.
    PlayerRef poor = Gs()._playersUIInfo[2].info;
    poor->chip = 400;
    Tap("playAgain");
    ASSERT_TRUE(AdvanceUntil([&] { return PlayingScript::Inst && Table().pot == 0; }, 10));
    ASSERT_TRUE(AdvanceUntil([&] { return Table().pot == 2000; }, 10));
    for (std::size_t seat = 1; seat < 4; ++seat) {
        EXPECT_NE(Gs()._playersUIInfo[seat].info, poor);
        EXPECT_GT(Gs()._playersUIInfo[seat].info->chip, 4 * 500);  // seated with more than five fees
    }
    EXPECT_EQ(poor->chip, 400);
}

TEST_F(GameEndTest, LeavingTheTableCancelsThePendingPlayAgain) {
    SeatTable();
    PlayToTheEnd();
    Tap("playAgain");
    runtime->Back();  // the card closes with its delay
    Advance(0.5);
    Tap("exit");
    Advance(0.6);
    Tap("yes");
    Advance(0.1);
    ASSERT_EQ(runtime->SceneName(), "Dashboard");
    Advance(3);
    EXPECT_EQ(runtime->SceneName(), "Dashboard");
    EXPECT_TRUE(Gs().RoundScore.empty());
}

TEST_F(GameEndTest, PlayAgainWithoutTheFeeRaisesTheAlertAndKeepsTheCard) {
    SeatTable();
    PlayToTheEnd();
    Gs()._profileInfo.myInfo->chip = 499;
    Tap("playAgain");
    Advance(1.5);
    EXPECT_TRUE(ScoreCardOpen());
    ASSERT_EQ(AlertUI::OpenAlerts().size(), 1u);
    EXPECT_EQ(AlertUI::OpenAlerts()[0]->msg->Text().text,
              "You don't have enough coins, Please try again later.");
    EXPECT_EQ(runtime->SceneName(), "Playing");
    EXPECT_NE(PlayingScript::Inst, nullptr);
}

TEST_F(GameEndTest, TheScoreCardMarksEveryRowButTheLast) {
    SeatTable();
    SetAutoplay(true);
    ASSERT_TRUE(AdvanceUntil([&] { return Table().PlayingRound == 3; }, 400, 0.1));
    SetAutoplay(false);
    ASSERT_TRUE(ScoreCardOpen());
    std::vector<bool> marked;
    for (const auto& row : ScoreCard::Inst->scores->Children())
        if (auto* cell = dynamic_cast<ScoresCell*>(row.get())) marked.push_back(cell->redCheck0->active);
    EXPECT_EQ(marked, (std::vector<bool>{true, true, false}));
    // Opened by the hand's end and closed: the next hand is dealt.
    Tap("close");
    ASSERT_TRUE(AdvanceUntil([&] { return !Engine().UserCards.empty(); }, 10));
    EXPECT_TRUE(Table().isPlaying);
}

// A long game: every line of the sheet can be brought into the card's list, by wheel and by drag.
class LongSheetTest : public GameEndTest {
protected:
    void OpenWithHands(int hands) {
        SeatTable();
        Gs().RoundScore.clear();
        for (int i = 0; i < hands; ++i) Gs().RoundScore.push_back({{10 * (i + 1), -10 * (i + 1)}});
        Table().PlayingPrefebParent->AddChild<ScoreCard>(false);
        Advance(1);
    }
    // The hand numbers of the lines shown, top to bottom, each checked to lie inside the list.
    std::vector<int> Shown() {
        Node* list = ScoreCard::Inst->scores;
        const Rect box = list->ScreenRect();
        std::vector<std::pair<float, int>> rows;
        int hand = 0;
        for (const auto& child : list->Children())
            if (auto* cell = dynamic_cast<ScoresCell*>(child.get())) {
                ++hand;
                if (!cell->ActiveInHierarchy()) continue;
                const Rect r = cell->ScreenRect();
                EXPECT_GE(r.y, box.y - 0.5f) << hand;
                EXPECT_LE(r.y + r.h, box.y + box.h + 0.5f) << hand;
                EXPECT_EQ(cell->us->Text().text, std::to_string(10 * hand));
                rows.push_back({r.y, hand});
            }
        std::sort(rows.begin(), rows.end());
        std::vector<int> hands;
        for (auto& [y, h] : rows) hands.push_back(h);
        return hands;
    }
    std::vector<int> Hands(int first, int last) {
        std::vector<int> v;
        for (int h = first; h <= last; ++h) v.push_back(h);
        return v;
    }
    Vec2 ListCentre() {
        const Rect r = ScoreCard::Inst->scores->ScreenRect();
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    void Drag(float dy) {
        Input& input = runtime->GetInput();
        const Vec2 from = ListCentre();
        input.PointerDown(from);
        for (int i = 1; i <= 8; ++i) input.PointerMove(from + Vec2{0, dy * float(i) / 8});
        input.PointerUp(from + Vec2{0, dy});
    }
};

TEST_F(LongSheetTest, EveryLineOfAFortyOneHandGameCanBeReached) {
    OpenWithHands(41);
    ASSERT_TRUE(ScoreCardOpen());
    EXPECT_EQ(Shown(), Hands(35, 41));  // opens at the newest line
    Input& input = runtime->GetInput();
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<int> shown;
    };
    const std::vector<Step> steps = {
        {"one notch away shows one line earlier", [&] { input.Wheel(ListCentre(), 1); }, Hands(34, 40)},
        {"three notches back stop at the newest", [&] { input.Wheel(ListCentre(), -3); }, Hands(35, 41)},
        {"dragging down brings earlier lines", [&] { Drag(5 * 32); }, Hands(30, 36)},
        {"a long drag stops at hand 1", [&] { Drag(2000); }, Hands(1, 7)},
        {"the wheel goes no further", [&] { input.Wheel(ListCentre(), 4); }, Hands(1, 7)},
        {"dragging up goes back down the sheet", [&] { Drag(-3 * 32); }, Hands(4, 10)},
    };
    Node* thumb = ScoreCard::Inst->scores->FindDescendant("scrollThumb");
    ASSERT_NE(thumb, nullptr);
    const Rect track = thumb->Parent()->ScreenRect();
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Shown(), step.shown) << step.what;
        // The thumb stands as far down its track as the first line shown is down the sheet.
        const Rect r = thumb->ScreenRect();
        const float along = (r.y - track.y) / (track.h - r.h);
        EXPECT_NEAR(along, float(step.shown.front() - 1) / float(41 - 7), 0.01f) << step.what;
    }
}

TEST_F(LongSheetTest, AShortSheetDoesNotScroll) {
    OpenWithHands(3);
    EXPECT_EQ(Shown(), Hands(1, 3));
    runtime->GetInput().Wheel(ListCentre(), 2);
    Drag(-200);
    EXPECT_EQ(Shown(), Hands(1, 3));
    EXPECT_EQ(ScoreCard::Inst->scores->FindDescendant("scrollThumb"), nullptr);
}

TEST_F(LongSheetTest, TheCelebrationIsDrawnUnderTheScores) {
    OpenWithHands(8);
    ScoreCard::Inst->particle->active = true;  // as when US have won
    for (Node* badge : ScoreCard::Inst->winMsgImg) badge->active = true;
    std::vector<const Node*> order;
    VisitDrawOrder(runtime->Root(), [&](const Node& n) { order.push_back(&n); });
    auto at = [&](const Node* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    const auto particle = at(ScoreCard::Inst->particle);
    ASSERT_LT(particle, std::ptrdiff_t(order.size()));
    for (const auto& child : ScoreCard::Inst->scores->Children())
        if (auto* cell = dynamic_cast<ScoresCell*>(child.get())) {
            EXPECT_LT(particle, at(cell->us));
            EXPECT_LT(particle, at(cell->them));
        }
    EXPECT_LT(particle, at(ScoreCard::Inst->payoutText));
    for (Node* badge : ScoreCard::Inst->winMsgImg) EXPECT_LT(particle, at(badge));
}

}  // namespace fh::test
