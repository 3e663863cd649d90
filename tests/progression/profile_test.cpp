// The profile screen's numbers, the achievements ladder's sequence and the picture change, on
// in-memory services.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../platform/runtime_fixture.h"
#include "core/gs.h"
#include "core/helpers.h"
#include "e2e/game_process.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "progression/achivement_ui.h"
#include "progression/level_manager.h"
#include "progression/picture_files.h"
#include "progression/profile_script.h"

namespace fh::test {

// Tests the profile's parts without starting the executable. The statistics and the ladder's count
// are checked as plain calculations, the ladder against times passed in by the test. The fixture
// then adds the game state, a temporary data folder and the asset files, and checks picture
// changes, name editing and the ladder's screen. A picture change either goes through completely,
// with file, picture and profile all new, or leaves everything as it was. Screens close over some
// time, so tests advance the clock before they expect one to be gone.
TEST(ProfileNumbers, RatesAreTruncatedPercentagesAndTheTargetComesFromTheScreensOwnList) {
    struct Case {
        int played, won, lost;
        double highest;
        const char *success, *loss, *target, *highestText;
    };
    // The target is the first step of the list above the wins: 5 wins show 5/10, 199 show 199/200,
    // and 200 move on to 200/280. Beyond 280 it stays there. In the last case 1999999999 times 100
    // does not fit in 32 bits, so the product needs a wider type; 1 loss in 2000000000 is cut to
    // 0. The wins in the target text carry no commas.
    const Case cases[] = {
        {0, 0, 0, 0, "0.00%", "0.00%", "0/5", "0"},
        {3, 2, 1, 0, "66.00%", "33.00%", "2/5", "0"},
        {7, 2, 3, 0, "28.00%", "42.00%", "2/5", "0"},
        {3, 1, 0, 0, "33.00%", "0.00%", "1/5", "0"},  // a game left before its end: played only
        {10, 4, 4, 1500000, "40.00%", "40.00%", "4/5", "15.00 lac"},
        {10, 5, 5, 2500, "50.00%", "50.00%", "5/10", "2,500"},
        {198, 99, 99, 0, "50.00%", "50.00%", "99/100", "0"},
        {200, 100, 100, 0, "50.00%", "50.00%", "100/120", "0"},
        {398, 199, 199, 0, "50.00%", "50.00%", "199/200", "0"},
        {400, 200, 200, 0, "50.00%", "50.00%", "200/280", "0"},
        {1000, 500, 500, 0, "50.00%", "50.00%", "500/280", "0"},
        // Large counts: the percentage is worked out without overflowing.
        {2000000000, 1999999999, 1, 0, "99.00%", "0.00%", "1999999999/280", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.played) + " " + std::to_string(c.won));
        UserStatistics stats;
        stats.totalGamePlay = c.played;
        stats.totalGameWon = c.won;
        stats.totalGameLoss = c.lost;
        stats.highestChipsLevel = c.highest;
        const ProfileNumbers n = ProfileNumbersOf(stats);
        EXPECT_EQ(n.played, FormatNumber(c.played));
        EXPECT_EQ(n.won, FormatNumber(c.won));
        EXPECT_EQ(n.successRate, c.success);
        EXPECT_EQ(n.lossRate, c.loss);
        EXPECT_EQ(n.levelTarget, c.target);
        EXPECT_EQ(n.highestChips, c.highestText);
    }
}

// The ladder counts win by win on its own clock; every step due by a moment runs by it.
TEST(LadderProgressTest, EachWinAddsItsBandsFactorAndLightsTheBandsItReaches) {
    struct Case {
        int wins;
        float value;
        int lit;  // bands 0 .. lit-1 are highlighted, none after
        int levelIndex;
        double end;  // when the last win is counted
    };
    // Wins come faster as the bands go up. The first falls due at 0.5 s and the fifth at 0.9 s,
    // 0.1 s apart; the next five take 0.25 s, and the ten after them only 0.05 s. Past 1000 each
    // win still adds 0.2, so 1003 gives 429.6, while levelIndex stays at 9, the last band.
    const Case cases[] = {
        {0, 0, 0, 0, 0},      {1, 20, 0, 0, 0.5},    {5, 100, 1, 1, 0.9},       {10, 125, 2, 2, 1.15},
        {20, 135, 3, 3, 1.2}, {35, 147, 3, 3, 1.23}, {1000, 429, 10, 9, 1.735}, {1003, 429.6f, 10, 9, 1.7365},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wins);
        LadderProgress p(LevelManager::BuiltTable(), c.wins);
        if (c.wins > 0) {
            // A true answer means that wins are still to be counted. Stopping just short of the
            // end shows that the last win does not come early.
            EXPECT_TRUE(p.RunUntil(c.end - 1e-6));
            EXPECT_EQ(p.level, c.wins - 1);  // the last win is not due yet
        }
        // The call at a very late time is made only if the one just past the end still reports
        // more to do. Either way the count must stop at the wins given.
        EXPECT_FALSE(p.RunUntil(c.end + 1e-6) && p.RunUntil(1e9));
        EXPECT_EQ(p.level, c.wins);
        EXPECT_NEAR(p.value, c.value, 0.01);
        EXPECT_EQ(p.levelIndex, c.levelIndex);
        for (int band = 0; band < 10; ++band)
            EXPECT_EQ(p.highlighted[std::size_t(band)], band < c.lit) << band;
    }
}

TEST(LadderProgressTest, AThousandWinsRunInAFewFramesNotAThousand) {
    LadderProgress p(LevelManager::BuiltTable(), 1000);
    int frames = 0;
    // The loop asks as a screen drawn 60 times a second would. Near the end wins are about 0.0005
    // s apart, so one frame has to count some 33 of them; one win a frame would need a thousand
    // frames.
    for (double t = 0; p.RunUntil(t); t += 1.0 / 60) ++frames;
    EXPECT_EQ(p.level, 1000);
    EXPECT_LE(frames, 106);  // 1.735 s at 60 frames a second, and one more
}

namespace {

class ProfileScreenTest : public RuntimeTest {
protected:
    ProfileScreenTest() : settings(nlohmann::json{{"app_version", "1.0"}, {"package_id", "pkg"}}) {
        // The data folder, resources and settings are in place before GS and LevelManager are
        // added below, so that both start with them.
        SetDataFolder(data.Path());
        resources = std::make_unique<Resources>(std::string(FH_TEST_DIR) + "/../assets", &audio);
        services.resources = resources.get();
        services.settings = &settings;
        runtime->Persistent().AddChild<GS>();
        runtime->Persistent().AddChild<LevelManager>();
        gs = GS::Inst;
    }
    ~ProfileScreenTest() override {
        // Both are reached through a static Inst, so they are detached here and do not carry over
        // into the next test.
        if (GS::Inst) GS::Inst->Detach();
        if (LevelManager::Inst) LevelManager::Inst->Detach();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = data.Path() + "/" + name;
        EXPECT_TRUE(WriteFileAtomic(path, bytes));
        return path;
    }
    ProfileScript* OpenScreen() {
        ProfileHooks hooks;
        // Counting the calls lets a test tell whether a change was passed on to the lobby. The
        // hook uses the fixture and not the screen, so it still works after the screen has closed.
        hooks.refreshLobby = [this] {
            ++refreshes;
            return true;
        };
        // The gallery is open from the start here, so these tests need no ad.
        hooks.unlockedWithoutVideo = [] { return true; };
        ProfileScript* screen = ProfileScript::Open(*scene, std::move(hooks));
        Advance(0.5);
        return screen;
    }
    // Members are destroyed in reverse order, so the folder, declared first, outlasts the settings
    // and resources.
    TempDir data;
    Settings settings;
    std::unique_ptr<Resources> resources;
    GS* gs = nullptr;
    int refreshes = 0;
};

}  // namespace

TEST_F(ProfileScreenTest, APickedPictureIsShrunkWrittenAsPngAndOnlyThenAdopted) {
    const std::string picked = Write("holiday.png", PngOf(300, 200));
    ASSERT_EQ(ChangeProfilePicture(*gs, picked), PictureChange::Changed);
    auto written = DecodeImage(*ReadFile(gs->tempProfilePath));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->width, 128);
    EXPECT_EQ(written->height, 85);
    EXPECT_EQ(gs->profile_pic.Width(), 128);
    EXPECT_EQ(gs->profile_pic.Height(), 85);
    // The profile names the game's own copy and not the chosen file, so the player may move or
    // delete that one later.
    EXPECT_EQ(gs->_profileInfo.myInfo->profileUrl, gs->tempProfilePath);
    EXPECT_EQ(ReadFile(picked), PngOf(300, 200));  // the chosen file is only read
}

TEST_F(ProfileScreenTest, WhateverIsNotAPictureWithinBoundsChangesNothing) {
    const std::string before = *ReadFile(gs->tempProfilePath);
    // A copy taken before the cases run, to compare with the live picture after each of them.
    const Picture picture = gs->profile_pic;
    std::string truncated = PngOf(300, 200);
    truncated.resize(truncated.size() / 2);
    const std::string lying = LyingPng(12000, 12000);
    const std::string sparse = Write("huge.png", PngOf(300, 200));
    ASSERT_EQ(truncate(sparse.c_str(), 40L << 20), 0);  // a picture's opening in a 40 MB file
    struct Case {
        const char* what;
        std::optional<std::string> path;
        PictureChange result;
    };
    // No answer and an empty path both count as cancelled; everything that names a path but yields
    // no picture is unreadable. The cases share one game state, so a change let through by one
    // would also show in those after it.
    const Case cases[] = {
        {"cancelled", std::nullopt, PictureChange::Cancelled},
        {"no path", std::string(), PictureChange::Cancelled},
        {"missing", data.Path() + "/missing.png", PictureChange::Unreadable},
        {"a folder", data.Path(), PictureChange::Unreadable},
        {"not a picture", Write("notes.png", "these are words"), PictureChange::Unreadable},
        {"truncated", Write("cut.png", truncated), PictureChange::Unreadable},
        {"too many pixels", Write("lying.png", lying), PictureChange::Unreadable},
        {"too large a file", sparse, PictureChange::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChangeProfilePicture(*gs, c.path), c.result);
        EXPECT_EQ(ReadFile(gs->tempProfilePath), before);
        EXPECT_TRUE(gs->profile_pic == picture);
    }
}

// The picture file is replaced whole before the profile names the new picture: a write that fails
// leaves the file, the picture and the profile as they were.
TEST_F(ProfileScreenTest, APictureThatCannotBeWrittenIsNotAdopted) {
    const std::string picked = Write("holiday.png", PngOf(300, 200));
    const Picture picture = gs->profile_pic;
    const std::string url = gs->_profileInfo.myInfo->profileUrl;
    // An ordinary file now stands where the path below needs a folder, so nothing can be written
    // there. The picked picture itself is good, which is why the result is NotSaved and not
    // Unreadable.
    Write("blocked", "a file where the picture's folder should be");
    gs->tempProfilePath = data.Path() + "/blocked/profilepic.png";
    EXPECT_EQ(ChangeProfilePicture(*gs, picked), PictureChange::NotSaved);
    EXPECT_TRUE(gs->profile_pic == picture);
    EXPECT_EQ(gs->_profileInfo.myInfo->profileUrl, url);
}

TEST_F(ProfileScreenTest, AnAnswerAfterTheScreenClosedStillSetsThePicture) {
    ProfileScript* screen = OpenScreen();
    // The edit button opens the picture panel, and the gallery click below then leaves a request
    // waiting at the device.
    screen->OnEditButtonClick("picEdit");
    Advance(0.5);
    screen->OnProfileSelectUIClick("gallery");
    EXPECT_EQ(device.lastPictureRequest.title, "Select a PNG image");
    EXPECT_EQ(device.lastPictureRequest.mimeType, "image/png");
    EXPECT_EQ(device.lastPictureRequest.maxSize, 128);
    screen->Close();
    Advance(1);
    ASSERT_EQ(ProfileScript::Inst, nullptr);
    // The screen is already gone, so the handler must work without it and reach the game state and
    // the lobby hook on its own.
    ASSERT_TRUE(device.AnswerPicture(Write("late.png", PngOf(300, 200))));
    EXPECT_EQ(gs->profile_pic.Width(), 128);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(ProfileScreenTest, ClosingWhileEditingDropsTheEdit) {
    const std::string name = gs->_profileInfo.myInfo->username;
    ProfileScript* screen = OpenScreen();
    screen->OnEditButtonClick("nameEdit");
    ASSERT_TRUE(screen->Editing());
    ASSERT_EQ(runtime->GetInput().FocusedTextInput(), screen->NameInput);
    // The text is typed but not confirmed, so it exists only in the input field when the screen
    // closes.
    runtime->GetInput().TypeText("Half typed", false);
    screen->Close();
    // The focus has to go at once, before the closing animation runs, or further keys would still
    // reach a field that is about to disappear.
    EXPECT_EQ(runtime->GetInput().FocusedTextInput(), nullptr);
    Advance(1);
    EXPECT_EQ(gs->_profileInfo.myInfo->username, name);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(ProfileScreenTest, TheLadderStopsWhenClosedAndStartsFromNothingWhenReopened) {
    gs->_profileInfo.userStatistic.totalGameWon = 1000;
    AchivementUI* ladder = AchivementUI::Open(*scene);
    Advance(1.0);
    // The count is copied because the ladder is asked again after Close. It must not move during
    // the closing, although wins would fall due in that tenth of a second.
    const int counted = ladder->Progress().level;
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, 1000);
    ladder->Close();
    Advance(0.1);
    EXPECT_EQ(ladder->Progress().level, counted);
    Advance(1);
    // Only after this may a new ladder be opened, and the old pointer must not be used any more.
    ASSERT_EQ(AchivementUI::Inst, nullptr);
    AchivementUI* again = AchivementUI::Open(*scene);
    EXPECT_EQ(again->Progress().level, 0);
    EXPECT_EQ(again->_slider->slider()->value, 0);
    // The last of the 1000 wins falls due at 1.735 s, so two seconds bring the reopened ladder to
    // its end.
    Advance(2);
    EXPECT_EQ(again->Progress().level, 1000);
    EXPECT_NEAR(again->_slider->slider()->value, 429, 0.01);
}

}  // namespace fh::test
