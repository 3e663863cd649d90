#pragma once
// A table scene on the virtual clock: the game state with the shipped assets, quick play seated,
// and helpers that tap nodes through the real input path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../platform/runtime_fixture.h"
#include "core/gs.h"
#include "e2e/game_process.h"
#include "engine/card.h"
#include "platform/automation.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "table/bid_selection.h"
#include "table/card_cell.h"
#include "table/card_distribution.h"
#include "table/playing_script.h"
#include "table/score_card.h"
#include "table/table_links.h"
#include "table/table_scene.h"

namespace fh::test {

class TableTest : public RuntimeTest {
protected:
    TableTest() : settings(nlohmann::json{{"app_version", "1.0"}, {"initial_timer", 60}}) {
        SetDataFolder(data.Path());
        resources = std::make_unique<Resources>(std::string(FH_TEST_DIR) + "/../assets", &audio);
        services.resources = resources.get();
        services.settings = &settings;
        TableAutoplay() = false;
        TableLinks::Get().Clear();
        runtime->RegisterScene("Playing", BuildPlayingScene);
        runtime->RegisterScene("Dashboard", [](Node& root) { root.AddChild("lobby"); });
        runtime->Persistent().AddChild<GS>();
    }
    ~TableTest() override {
        TableAutoplay() = false;
        TableLinks::Get().Clear();
        runtime->LoadScene("Dashboard");
        runtime->Step(0);
        if (GS::Inst) GS::Inst->Detach();
    }

    GS& Gs() { return *GS::Inst; }
    PlayingScript& Table() { return *PlayingScript::Inst; }
    CardDistribution& Engine() { return *CardDistribution::Inst; }

    // Quick play: seats the table and waits for the scene. `deck`: every deal from that order.
    void SeatTable(double userChips = 50000, double boot = 500) {
        Gs()._profileInfo.myInfo->chip = userChips;
        Gs()._tableInfo.boot_amount = boot;
        Gs().LoadGameWithTableInfo();
        for (int i = 0; i < 150 && !PlayingScript::Inst; ++i) Advance(0.01);
        sceneStart = runtime->GameTime();
        ASSERT_EQ(runtime->SceneName(), "Playing");
        ASSERT_NE(PlayingScript::Inst, nullptr);
    }
    void UseDeck(const std::vector<std::string>& names) {
        Deck deck;
        for (std::size_t i = 0; i < deck.size(); ++i) deck[i].setCardDetail(names[i]);
        Engine().UseFixedDeck(deck);
    }

    // Runs the game in small steps until `done` holds; false when it did not within `seconds`.
    bool AdvanceUntil(const std::function<bool()>& done, double seconds = 120, double step = 0.05) {
        for (double t = 0; t < seconds; t += step) {
            if (done()) return true;
            Advance(step);
        }
        return done();
    }

    Node* Find(const std::string& path) {
        auto matches = Automation::Match(runtime->Root(), path);
        return matches.size() == 1 ? matches.front() : nullptr;
    }
    // A tap at the node's centre, as a finger would.
    void Tap(const std::string& path) {
        Node* node = Find(path);
        ASSERT_NE(node, nullptr) << path;
        const Rect r = node->ScreenRect();
        const Vec2 at{r.x + r.w / 2, r.y + r.h / 2};
        runtime->GetInput().PointerDown(at);
        runtime->GetInput().PointerUp(at);
    }
    void Swipe(const std::string& path, Vec2 by) {
        Node* node = Find(path);
        ASSERT_NE(node, nullptr) << path;
        const Rect r = node->ScreenRect();
        const Vec2 from{r.x + r.w / 2, r.y + r.h / 2};
        runtime->GetInput().PointerDown(from);
        for (int i = 1; i <= 6; ++i) runtime->GetInput().PointerMove(from + by * (float(i) / 6));
        runtime->GetInput().PointerUp(from + by);
    }

    // What the table shows of the user's hand and the trick.
    std::vector<std::string> UserHand() {
        std::vector<std::string> names;
        for (CardCell* c : Engine().UserCards) names.push_back(CardName(c->_card));
        return names;
    }
    CardCell* UserCell(const std::string& name) {
        for (CardCell* c : Engine().UserCards)
            if (CardName(c->_card) == name) return c;
        return nullptr;
    }
    std::vector<std::string> Trick() {
        std::vector<std::string> names;
        for (CardCell* c : Engine()._DeckCARDCELLlist) names.push_back(CardName(c->_card));
        return names;
    }
    bool BidBoxOpen() { return BidSelection::Inst != nullptr && !BidSelection::Inst->Chosen(); }
    bool ScoreCardOpen() { return ScoreCard::Inst != nullptr; }

    TempDir data;
    double sceneStart = 0;
    Settings settings;
    std::unique_ptr<Resources> resources;
};

// A deal in deck order: seat 0 takes positions 0-9, seat 1 10-19, seat 2 20-29, seat 3 30-39, the
// kitty 40-42. Every robot holds a jack or better, so none bids a misère, and a robot wins the
// contract when the user passes; the user holds low cards of every suit and no joker, so a robot's
// suit lead must be followed.
inline const std::vector<std::string> kFixedDeal = {
    "L_4",  "L_5",  "S_11", "S_5",  "S_6",  "F_5",  "F_6",  "K_5",  "K_6",  "F_7",  "L_14",
    "L_13", "L_12", "L_11", "L_10", "L_9",  "S_7",  "F_8",  "K_7",  "S_8",  "J_15", "S_14",
    "F_14", "S_9",  "F_9",  "K_8",  "L_6",  "L_7",  "S_10", "F_10", "K_10", "K_11", "K_12",
    "K_13", "K_14", "F_11", "F_12", "F_13", "S_12", "S_13", "S_4",  "L_8",  "K_9"};

}  // namespace fh::test
