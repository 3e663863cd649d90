// The timed bonus and the wheel's daily rule: the countdown's text and ticks, the cycle of amounts
// and waits, the "rateDate" housekeeping and the 24 hours of "LaunchDate".
#include "lobby/timer_controller.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../platform/runtime_fixture.h"
#include "core/gs.h"
#include "e2e/game_process.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/settings.h"

namespace fh::test {

namespace {
// The text must be a readable date, because the result is dereferenced without a check. Unreadable
// dates are given to the store as text instead.
std::int64_t At(const char* text) {
    return *ParseDateTime(text);
}
// The fixed present of all the cases below; their dates are chosen by their distance from it.
constexpr const char* kNow = "2026-12-22 10:00:00";
}  // namespace

TEST(CollectTimerText, IsMinutesAndSecondsOfTwoDigitsEach) {
    // Minutes and seconds are both padded: 59 has no full minute and still shows "00:59".
    const std::pair<int, const char*> cases[] = {{360, "06:00"}, {120, "02:00"}, {59, "00:59"}, {0, "00:00"}};
    for (auto [seconds, text] : cases) EXPECT_EQ(CollectTimerText(seconds), text) << seconds;
}

TEST(RateDateHousekeeping, ForgetsMoreTheLongerAgoTheRatingWas) {
    struct Case {
        const char* what;
        // Without a value the key is not stored at all, which differs from a text that cannot be
        // read.
        std::optional<std::string> rateDate;
        bool dau, playgames, rate;  // the marker added; the keys kept
    };
    // Days are counted by the calendar, not by 24 hours: 23:00 on the 18th is only 3 days and 11
    // hours back, yet counts as 4 and loses "playgames". An unreadable date is treated like a very
    // old one, a future date like today's.
    const Case cases[] = {
        {"none", std::nullopt, false, true, true},
        {"today, earlier", "2026-12-22 00:00:01", false, true, true},
        {"yesterday late", "2026-12-21 23:59:59", true, true, true},
        {"3 days back", "2026-12-19 10:00:00", true, true, true},
        {"4 days back", "2026-12-18 23:00:00", true, false, true},
        {"5 days back", "2026-12-17 10:00:00", true, false, true},
        {"8 days back", "2026-12-14 10:00:00", true, false, false},
        {"unreadable", "last tuesday", true, false, false},
        {"future", "2027-01-05 10:00:00", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStore store;
        store.SetInt("playgames", 1);
        store.SetInt("rate", 1);
        if (c.rateDate) store.SetString("rateDate", *c.rateDate);
        // The setup is flushed and its record taken away, so that the count at the end holds only
        // the housekeeping's own flushes.
        store.Flush();
        store.TakeFlushed();
        std::vector<std::string> markers;
        RateDateHousekeeping(store, At(kNow), markers);
        EXPECT_EQ(markers, c.dau ? std::vector<std::string>{"dau"} : std::vector<std::string>{});
        EXPECT_EQ(store.HasKey("playgames"), c.playgames);
        EXPECT_EQ(store.HasKey("rate"), c.rate);
        // "rateDate" goes together with "rate"; in the first case it was never there.
        EXPECT_EQ(store.HasKey("rateDate"), c.rate && c.rateDate.has_value());
        // Each delete is its own flush.
        const std::size_t deletes = (c.playgames ? 0 : 1) + (c.rate ? 0 : 2);
        // "playgames" is one delete, "rate" with "rateDate" two more, so 8 days back gives three
        // flushes and 3 days back none.
        EXPECT_EQ(store.TakeFlushed().size(), deletes);
    }
}

TEST(DailySpinDue, TwentyFourHoursAfterTheLastCollectionAndNeverLockedByALaterDate) {
    struct Case {
        const char* what;
        std::optional<std::string> launch;
        bool due;
        std::string storedAfter;  // empty: unchanged
    };
    // From 10:01 the day before it is 23 h 59 min, one minute short. An absent or future date is
    // replaced by the present and is not due, so the wait starts from now. An unreadable one is
    // due at once and stays as it is.
    const Case cases[] = {
        {"absent", std::nullopt, false, kNow},
        {"23 h 59 min", "2026-12-21 10:01:00", false, ""},
        {"24 h", "2026-12-21 10:00:00", true, ""},
        {"days", "2026-11-01 08:00:00", true, ""},
        {"in the future", "2027-03-01 10:00:00", false, kNow},
        {"a second ahead", "2026-12-22 10:00:01", false, kNow},
        {"unreadable", "soon", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStore store;
        if (c.launch) store.SetString("LaunchDate", *c.launch);
        store.Flush();
        store.TakeFlushed();
        EXPECT_EQ(DailySpinDue(store, At(kNow), false), c.due);
        // An empty storedAfter stands for the date the case began with.
        const std::string expected = c.storedAfter.empty() ? c.launch.value_or("") : c.storedAfter;
        EXPECT_EQ(store.GetString("LaunchDate"), expected);
        EXPECT_EQ(store.TakeFlushed().size(), c.storedAfter.empty() ? 0u : 1u);  // a new date is flushed
        // Asked last, on the same store: the switch makes the spin due even where the call above
        // has just said no.
        EXPECT_TRUE(DailySpinDue(store, At(kNow), true));                            // the switch
    }
    // A clock set back: due a day after the date it was set back to.
    MemoryStore store;
    // The three calls share one store. The first replaces the future date with 10:00:00 on the
    // 22nd, so the second is one second short of 24 hours and the third reaches them.
    store.SetString("LaunchDate", "2027-03-01 10:00:00");
    EXPECT_FALSE(DailySpinDue(store, At(kNow), false));
    EXPECT_FALSE(DailySpinDue(store, At("2026-12-23 09:59:59"), false));
    EXPECT_TRUE(DailySpinDue(store, At("2026-12-23 10:00:00"), false));
}

TEST(FetchCustomDate, IsThatDayAtMidnight) {
    // The arguments are day, month and year, in that order.
    EXPECT_EQ(TimerController::FetchCustomDate(22, 12, 2026), At("2026-12-22 00:00:00"));
    // One second apart but across midnight, so one day; the next line is almost 24 hours within
    // one date, so none.
    EXPECT_EQ(CalendarDaysBetween(At("2026-12-21 23:59:59"), At("2026-12-22 00:00:00")), 1);
    EXPECT_EQ(CalendarDaysBetween(At("2026-12-22 23:59:59"), At("2026-12-22 00:00:00")), 0);
}

// The controller on the virtual clock, beside GS as the game has it.
class TimerControllerTest : public RuntimeTest {
protected:
    TimerControllerTest() : settings(nlohmann::json{{"initial_timer", 60}}) {
        std::ofstream(assets.Path() + "/roster.json") << "[]";
        SetDataFolder(data.Path());
        resources = std::make_unique<Resources>(assets.Path(), &audio);
        services.resources = resources.get();
        services.settings = &settings;
        // Set before GS is created, so that nothing at start-up sees another time.
        clock.Set(kNow);
        runtime->Persistent().AddChild<GS>();
    }
    // The controller leaves before GS, and both before the settings and resources are destroyed.
    // Each is checked first, because a test may have detached it already.
    ~TimerControllerTest() override {
        if (TimerController::Inst) TimerController::Inst->Detach();
        if (GS::Inst) GS::Inst->Detach();
    }
    // Calls Start by hand, so the start-up work is done when this returns. The node belongs to the
    // runtime's tree; the reference is good only until it is destroyed.
    TimerController& Make() {
        TimerController* t = runtime->Persistent().AddChild<TimerController>();
        t->Start();
        return *t;
    }

    TempDir assets, data;
    Settings settings;
    std::unique_ptr<Resources> resources;
};

TEST_F(TimerControllerTest, ACountdownShowsEachSecondReachesReadyAtItsLastTickAndStopsAtTheNext) {
    TimerController& t = Make();
    t._time = 120;
    t.StartCollectChipTimer(120);
    EXPECT_EQ(t.CollectTimer, "02:00");
    // Drops the flushes made so far, so that the next check sees the first tick alone.
    store.TakeFlushed();
    Advance(1);
    EXPECT_EQ(t.CollectTimer, "01:59");
    EXPECT_EQ(store.GetInt("time"), 119);
    // Each tick stores the seconds left and flushes just that key.
    EXPECT_EQ(store.TakeFlushed(), (std::vector<std::vector<std::string>>{{"time"}}));
    // Ticks 2 to 119: 119 - 118 leaves 1.
    Advance(118);
    EXPECT_EQ(t._time, 1);
    Advance(1);  // the 120th tick
    EXPECT_EQ(t._time, 0);
    EXPECT_EQ(t.CollectTimer, "00:00");
    // Reaching zero does not stop the tick by itself; one more is needed.
    EXPECT_TRUE(t.Ticking());
    Advance(1);  // the 121st stops the tick
    EXPECT_FALSE(t.Ticking());
    EXPECT_EQ(store.GetInt("time"), 0);
    // The first tick's flush was taken above, so this holds ticks 2 to 121, which are 120: the
    // stopping tick flushes too. It is read before the idle ten seconds, which must add nothing.
    const std::size_t flushes = store.TakeFlushed().size();
    Advance(10);
    EXPECT_EQ(store.TakeFlushed().size(), 0u);  // ready: nothing ticks
    EXPECT_EQ(flushes, 120u);
}

TEST_F(TimerControllerTest, CollectionsPayTheCycleAndStartItsWaitsFromTheFirstStepAfterEveryStart) {
    TimerController& t = Make();
    EXPECT_EQ(t._index, 0);
    // Four steps, and the fifth entry repeats the first to show that the cycle wraps.
    const std::pair<int, int> expected[] = {{2000, 120}, {3000, 180}, {4000, 360}, {5000, 60}, {2000, 120}};
    for (auto [paid, wait] : expected) {
        // Read before the collection, since AfterCollectChipStartTimer moves the index on to the
        // next step.
        EXPECT_EQ(GS::respectiveChips[std::size_t(t._index)], paid);
        t.AfterCollectChipStartTimer();
        EXPECT_EQ(t._time, wait);
        EXPECT_EQ(t.CollectTimer, CollectTimerText(wait));
    }
    // Five collections have left the cycle past its first step, so an index of 0 in the new
    // controller shows that the step is not carried over.
    t.Detach();
    TimerController& again = Make();
    EXPECT_EQ(again._index, 0);
}

TEST_F(TimerControllerTest, TheCountdownNeverReadsTheWallClock) {
    // Start takes its seconds from GS, so this has to be set before Make.
    GS::Inst->timer = 50;
    TimerController& t = Make();
    EXPECT_EQ(t._time, 50);
    t.StartCollectChipTimer(t._time);
    clock.Shift(3600);
    Advance(0.5);
    EXPECT_EQ(t._time, 50);
    // Two days back after an hour forward. With the half second above, 1.5 seconds of game time
    // have passed, which is one tick: 50 becomes 49.
    clock.Shift(-2 * 86400);
    Advance(1);
    EXPECT_EQ(t._time, 49);
}

TEST_F(TimerControllerTest, StartUpAddsTheDailyMarkerForTheTrackingReport) {
    // Stored before Make, as the housekeeping runs during Start. Three days back is enough for the
    // marker but not for a delete.
    store.SetString("rateDate", "2026-12-19 10:00:00");
    // Emptied so that the list afterwards holds only what the controller added.
    GS::Inst->liststr.clear();
    Make();
    EXPECT_EQ(GS::Inst->liststr, std::vector<std::string>{"dau"});
}

}  // namespace fh::test
