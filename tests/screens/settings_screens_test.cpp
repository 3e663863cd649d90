// The settings screen, the rules pages and rate-us on in-memory services, through the input path.
#include <gtest/gtest.h>

#include <fstream>

#include "../platform/runtime_fixture.h"
#include "core/gs.h"
#include "e2e/game_process.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "screens/rate_us.h"
#include "screens/rules_script.h"
#include "screens/setting_ui.h"

namespace fh::test {

class SettingsScreensTest : public RuntimeTest {
protected:
    // The package id is a parameter because `settings` is built in the initializer list. A derived
    // fixture can then pass another one before GS exists.
    explicit SettingsScreensTest(std::string package = "pkg")
        : settings(nlohmann::json{{"app_version", "1.0"}, {"package_id", package}}) {
        // The folder and the services have to be in place before GS is added below.
        SetDataFolder(data.Path());
        resources = std::make_unique<Resources>(std::string(FH_TEST_DIR) + "/../assets", &audio);
        services.resources = resources.get();
        services.settings = &settings;
        // A bare lobby is enough for the tests that need the scene's name and its first frames.
        runtime->RegisterScene("Dashboard", [](Node& root) { root.AddChild("lobby"); });
        runtime->Persistent().AddChild<GS>();
        // Adding the node has set `Inst`. The pointer is borrowed; the persistent root owns GS.
        gs = GS::Inst;
        gs->isSound = true;  // so that the sounds are told
    }
    ~SettingsScreensTest() override {
        // The hook is static and would outlive the test, still holding a reference to the test's
        // local counter.
        RulesScript::showInterstitialAd = nullptr;
        // The runtime belongs to the base and goes later than `resources` and `settings`.
        // Detaching GS here takes it out while both still exist.
        if (GS::Inst) GS::Inst->Detach();
    }
    // A tap at a node's centre, as a mouse gives it.
    void Tap(Node& node) {
        // A node's own origin is its centre, so {0, 0} goes through the world matrix to layout and
        // then to screen coordinates. Press and release at one point, with no move between, make a
        // click.
        const Vec2 at = LayoutToScreen(node.WorldMatrix().Apply({0, 0}));
        runtime->GetInput().PointerDown(at);
        runtime->GetInput().PointerUp(at);
    }
    TempDir data;
    Settings settings;
    std::unique_ptr<Resources> resources;
    GS* gs = nullptr;
};

TEST_F(SettingsScreensTest, TwoClicksOnASwitchGiveBackItsStartAndTheMusicFollowsItsFlag) {
    SettingUI* screen = SettingUI::Open(PopupLayer());
    Advance(0.5);
    EXPECT_EQ(audio.Music(), "");
    Tap(*screen->musicOnOff);
    EXPECT_TRUE(gs->isMusic);
    EXPECT_EQ(audio.Music(), "music_loop") << "the loop starts at once";
    EXPECT_EQ(screen->musicOnOff->Child("label")->Text().text, "on");
    Tap(*screen->musicOnOff);
    EXPECT_FALSE(gs->isMusic);
    EXPECT_EQ(audio.Music(), "") << "and stops at once";
    EXPECT_EQ(screen->musicOnOff->Child("label")->Text().text, "off");
    EXPECT_EQ(runtime->Events().sounds, (std::vector<std::string>{"sfx_7", "sfx_7"}));
    EXPECT_FALSE(store.HasKey("music")) << "nothing stored before the next save";
    gs->SaveData();
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(store.GetInt("music", -1), 0);
}

TEST_F(SettingsScreensTest, StoredMusicStartsOnlyAfterTheLobbysFirstFrame) {
    gs->isMusic = true;
    // The flag alone starts nothing: three seconds outside the lobby stay silent.
    Advance(3);
    EXPECT_EQ(audio.Music(), "");
    runtime->LoadScene("Dashboard");
    for (int i = 0; i < 3; ++i) runtime->Step(1.0 / 60);
    EXPECT_EQ(audio.Music(), "music_loop");
}

TEST_F(SettingsScreensTest, TheInstIsThereUntilTheScreenIsRemovedAndCloseAllClosesEveryOne) {
    SettingUI* first = SettingUI::Open(PopupLayer());
    SettingUI* second = SettingUI::Open(PopupLayer());
    EXPECT_EQ(SettingUI::Inst, second);
    EXPECT_EQ(SettingUI::OpenScreens().size(), 2u);
    // Closing empties the list of open screens at once, while the nodes stay for their closing
    // tweens. `first` may still be read for that reason, but not after the Advance below, which
    // removes both.
    SettingUI::CloseAll();
    EXPECT_TRUE(SettingUI::OpenScreens().empty());
    EXPECT_TRUE(first->IsClosing());
    Advance(1);
    EXPECT_EQ(SettingUI::Inst, nullptr);
    EXPECT_TRUE(PopupLayer().Children().empty());
}

TEST_F(SettingsScreensTest, AStrongerSwipeThanTheLimitTurnsThePageAndANewMoveReplacesTheOld) {
    RulesScript* rules = RulesScript::Open(PopupLayer());
    Advance(0.5);
    Input& input = runtime->GetInput();
    // Measured once, after the opening, because the pages area stays put while the strip moves
    // inside it.
    const Vec2 centre = LayoutToScreen(rules->pagesArea->WorldMatrix().Apply({0, 0}));
    // Moves in two steps, half way and then the full distance. With `release` false the finger
    // stays down, so the strip can be looked at in mid-drag.
    auto swipe = [&](float dx, bool release = true) {
        input.PointerDown(centre);
        input.PointerMove({centre.x + dx / 2, centre.y});
        input.PointerMove({centre.x + dx, centre.y});
        if (release) input.PointerUp({centre.x + dx, centre.y});
    };
    swipe(-400);
    EXPECT_EQ(rules->Page(), 1);
    Advance(0.1);  // half way there: a second swipe takes over from where the strip is
    swipe(-400);
    EXPECT_EQ(rules->Page(), 2);
    Advance(0.25);
    // `sb` is the strip's place from 0 to 1. Six pages make five steps, so page 2 rests at 2/5, or
    // 0.4.
    EXPECT_FLOAT_EQ(rules->sb, 2.f / 5);
    // While the finger is down the strip follows it, and springs back when it was too short.
    swipe(-100, false);
    // A drag to the left adds its share of the whole strip, five page widths long. The comparison
    // is a near one because the value comes from screen coordinates.
    EXPECT_NEAR(rules->sb, 2.f / 5 + 100.f / (RulesScript::kPageWidth * 5), 1e-4);
    input.PointerUp({centre.x - 100, centre.y});
    Advance(0.25);
    EXPECT_EQ(rules->Page(), 2);
    EXPECT_FLOAT_EQ(rules->sb, 2.f / 5);
    // The mark of the current page wears `roundClr[1]`, and the page just left is back to
    // `roundClr[0]`.
    EXPECT_EQ(rules->Rounds[2]->Image().tint, rules->roundClr[1]);
    EXPECT_EQ(rules->Rounds[1]->Image().tint, rules->roundClr[0]);
}

TEST_F(SettingsScreensTest, ATouchThatBeganDuringTheOpeningTurnsNoPage) {
    RulesScript* rules = RulesScript::Open(PopupLayer());
    Advance(0.1);
    Input& input = runtime->GetInput();
    const Vec2 centre = LayoutToScreen(rules->pagesArea->WorldMatrix().Apply({0, 0}));
    input.PointerDown(centre);
    input.PointerMove({centre.x - 200, centre.y});
    Advance(0.5);  // the opening ends with the finger still down
    // Without this the moves below might still fall within the opening and show nothing new.
    ASSERT_FALSE(rules->isANim);
    // Another 200 after the opening, more than the 150 that turns a page. The touch is still
    // ignored, because what counts is when it began.
    input.PointerMove({centre.x - 400, centre.y});
    input.PointerUp({centre.x - 400, centre.y});
    Advance(0.3);
    EXPECT_EQ(rules->Page(), 0);
    EXPECT_FLOAT_EQ(rules->sb, 0);
    // The back key waits for the opening too.
    rules = RulesScript::Open(PopupLayer());
    Advance(0.1);
    // This press is dropped, not kept for later: half a second on, the screen is open and not
    // closing. The next press closes it.
    runtime->Back();
    Advance(0.5);
    EXPECT_EQ(RulesScript::Inst, rules);
    EXPECT_FALSE(rules->IsClosing());
    runtime->Back();
    EXPECT_TRUE(rules->IsClosing());
}

TEST_F(SettingsScreensTest, AboutAThirdOfTheRulesClosingsEndWithAnInterstitial) {
    int ads = 0;
    RulesScript::showInterstitialAd = [&] { ++ads; };
    const int closings = 300;
    // Each round waits for the opening, since closing is tested on a settled screen, and then for
    // the closing tween, so that one screen exists at a time.
    for (int i = 0; i < closings; ++i) {
        RulesScript* rules = RulesScript::Open(PopupLayer());
        Advance(0.5);
        rules->OnHelpBtnClick("close");
        Advance(0.5);
    }
    EXPECT_EQ(RulesScript::Inst, nullptr);
    // For 300 closings the bounds are 60 and 126, around an expected 100. The band is wide because
    // each closing draws by chance.
    EXPECT_GT(ads, closings * 20 / 100);
    EXPECT_LT(ads, closings * 42 / 100);
    RulesScript::showInterstitialAd = nullptr;  // unbound: closing still works
    RulesScript::Open(PopupLayer())->OnHelpBtnClick("close");
    Advance(0.5);
    EXPECT_EQ(RulesScript::Inst, nullptr);
}

TEST_F(SettingsScreensTest, TheRulesPagesAreWordsWithTheGamesSuitSymbols) {
    RulesScript::suitSymbol = [](CardType suit) { return suit == CardType::L ? "♥" : "x"; };
    EXPECT_EQ(WithSuitSymbols("4{L} and 4{S}, {L}{L}", RulesScript::suitSymbol), "4♥ and 4x, ♥♥");
    // With no function bound, the letter between the braces is what remains.
    EXPECT_EQ(WithSuitSymbols("{L}", nullptr), "L");
    std::array<int, kBidCount> points{};
    points[25] = 250;
    points[26] = 777;
    // Only a complete {P} with an index inside the table is replaced. {P27}, one without a number,
    // one with a letter and one never closed stay as written.
    EXPECT_EQ(WithContractValues("{P25} and {P26}; {P27} {P} {Px} {P1", points),
              "250 and 777; {P27} {P} {Px} {P1");
    RulesScript* rules = RulesScript::Open(PopupLayer());
    for (int p = 0; p < 6; ++p) {
        Node* page = rules->rendContainer->Child("page_" + std::to_string(p));
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->Child("title")->Text().text.empty()) << p;
        const std::string& text = page->Child("text")->Text().text;
        EXPECT_GT(text.size(), 200u) << p;
        // A brace left over would mean a placeholder that neither replacement knew.
        EXPECT_EQ(text.find('{'), std::string::npos) << p;
    }
    // The values shown are the table's own.
    EXPECT_EQ(rules->rendContainer->FindDescendant("value_0")->Text().text,
              std::to_string(gs->_tableInfo.points[0]));
    // This hook is static too, and the fixture's destructor does not reset it.
    RulesScript::suitSymbol = nullptr;
}

TEST_F(SettingsScreensTest, AStarChoosesItselfAndThoseBeforeIt) {
    RateUs* rate = RateUs::Open(PopupLayer());
    Advance(0.5);
    EXPECT_EQ(rate->Chosen(), 0);
    // The colour of an unchosen star, taken before the first tap, is the reference for all
    // comparisons below.
    const Color none = rate->star[0]->Child("label")->Text().color;
    // Goes up, to the last star, down to the first and up again. The step from 4 to 0 shows that a
    // lower choice clears the stars after it.
    for (int n : {2, 4, 0, 2}) {
        Tap(*rate->star[std::size_t(n)]);
        EXPECT_EQ(rate->Chosen(), n + 1);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(rate->star[std::size_t(i)]->Child("label")->Text().color == none, i > n)
                << n << " " << i;
    }
    rate->OnrateUsClick("submit");
    EXPECT_EQ(store.GetInt("rate"), 1);
    // The test clock has not moved since the submit, so the stamp equals the present time.
    EXPECT_EQ(store.GetString("rateDate"), clock.Now());
    EXPECT_EQ(device.opened, std::vector<std::string>{"market://details?id=pkg"});
    EXPECT_EQ(RateUs::Inst, rate);
    EXPECT_FALSE(rate->IsClosing());
}

class NoPackageTest : public SettingsScreensTest {
protected:
    NoPackageTest() : SettingsScreensTest("") {}
};

TEST_F(NoPackageTest, RatingNothingIsOneWarningAndNothingOpened) {
    // Capturing lasts until GetCapturedStderr, so the log holds just what RateApp writes.
    testing::internal::CaptureStderr();
    gs->RateApp();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Rate Error: attempting to rate nothing!"), std::string::npos) << log;
    EXPECT_TRUE(device.opened.empty());
    EXPECT_TRUE(runtime->Events().opened.empty());
}

}  // namespace fh::test
