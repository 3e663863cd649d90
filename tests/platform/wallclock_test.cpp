/*
 * Converts between date texts and seconds counted from 1970-01-01 00:00:00, and drives a clock
 * built on that count. The parser is strict and gives no value for a text it refuses, and the
 * formatter is its inverse. The clock has two modes: real, where it follows the system with an
 * offset made by Set, and virtual, where it moves only when told to. Switching to virtual keeps
 * the current reading.
 */
#include "platform/wallclock.h"

#include <gtest/gtest.h>

namespace fh {
namespace {

TEST(DateTime, ParsesAndFormatsKnownInstants) {
    struct Case {
        const char* text;
        std::int64_t seconds;
    };
    // Covers both sides of zero, a leap day in a century year that has one, the first second
    // beyond a signed 32-bit count, and the first and last years accepted.
    const Case cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"1969-12-31 23:59:59", -1},
        {"2000-02-29 12:00:00", 951825600},
        {"2026-03-01 00:00:00", 1772323200},
        {"2038-01-19 03:14:08", 2147483648LL},
        {"0001-01-01 00:00:00", -62135596800LL},
        {"9999-12-31 23:59:59", 253402300799LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDateTime(c.text), c.seconds);
        EXPECT_EQ(FormatDateTime(c.seconds), c.text);
    }
}

TEST(DateTime, RejectsMalformedTextsAndImpossibleDates) {
    // Beyond impossible dates, the format itself is fixed: two digits for each part, a space in
    // the middle, no sign, nothing after the seconds. A second of 60 is refused too.
    const char* bad[] = {
        "",
        "2026-02-30 10:00:00",  // no such day
        "2025-02-29 10:00:00",  // not a leap year
        "1900-02-29 10:00:00",  // century, not a leap year
        "2026-04-31 10:00:00",
        "2026-13-01 10:00:00",
        "2026-00-10 10:00:00",
        "2026-01-00 10:00:00",
        "2026-01-01 24:00:00",
        "2026-01-01 23:60:00",
        "2026-01-01 23:59:60",
        "0000-01-01 00:00:00",
        "2026-1-01 10:00:00",
        "2026-01-01T10:00:00",
        "2026-01-01 10:00:00 ",
        "2026-01-01 10:00",
        "2026-01-01",
        "+026-01-01 10:00:00",
        "2026-01-01 1a:00:00",
    };
    for (const char* text : bad) EXPECT_FALSE(ParseDateTime(text).has_value()) << text;
    // A valid leap day, to show that the parser does not simply refuse everything.
    EXPECT_TRUE(ParseDateTime("2024-02-29 23:59:59").has_value());
}

TEST(DateTime, ArithmeticCrossesMonthYearAndLeapDay) {
    EXPECT_EQ(FormatDateTime(*ParseDateTime("2024-02-28 23:59:59") + 1), "2024-02-29 00:00:00");
    EXPECT_EQ(FormatDateTime(*ParseDateTime("2024-02-29 12:00:00") + 86400), "2024-03-01 12:00:00");
    EXPECT_EQ(FormatDateTime(*ParseDateTime("2025-12-31 23:59:59") + 1), "2026-01-01 00:00:00");
    EXPECT_EQ(FormatDateTime(*ParseDateTime("2026-03-01 00:00:00") - 1), "2026-02-28 23:59:59");
    // 2026 is not a leap year, and each day counts exactly 86400 seconds.
    EXPECT_EQ(*ParseDateTime("2027-01-01 00:00:00") - *ParseDateTime("2026-01-01 00:00:00"), 365 * 86400);
}

TEST(WallClock, VirtualMovesOnlyByAdvanceAndShift) {
    WallClock clock;
    clock.UseVirtualTime();
    ASSERT_TRUE(clock.IsVirtual());
    ASSERT_TRUE(clock.Set("2026-02-28 23:59:59"));
    EXPECT_EQ(clock.Now(), "2026-02-28 23:59:59");

    // The half second is not shown but is kept, so the next half completes a whole one and carries
    // the date into March.
    clock.Advance(0.5);
    EXPECT_EQ(clock.Now(), "2026-02-28 23:59:59");  // whole seconds only
    clock.Advance(0.5);
    EXPECT_EQ(clock.Now(), "2026-03-01 00:00:00");
    clock.Shift(86400);
    EXPECT_EQ(clock.Now(), "2026-03-02 00:00:00");
    // Unlike Advance, Shift may go backwards: one day and one second before March 2 is the last
    // second of February 28.
    clock.Shift(-86400 - 1);
    EXPECT_EQ(clock.Now(), "2026-02-28 23:59:59");
    clock.Advance(-10);  // a clock never runs back by frames
    EXPECT_EQ(clock.Now(), "2026-02-28 23:59:59");

    // A refused Set leaves the reading as it was.
    EXPECT_FALSE(clock.Set("2026-02-30 00:00:00"));
    EXPECT_EQ(clock.Now(), "2026-02-28 23:59:59");
}

TEST(WallClock, RealModeFollowsTheSystemAndTakesSetAsAnOffset) {
    WallClock clock;
    EXPECT_FALSE(clock.IsVirtual());
    // Read before the clock, so it is a lower bound; the 5 seconds above it allow for a slow
    // machine.
    const std::int64_t before = WallClock::SystemLocalSeconds();
    const std::int64_t now = clock.NowSeconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
    EXPECT_TRUE(ParseDateTime(clock.Now()).has_value());

    clock.Advance(3600);  // frames do not move the real clock
    // An hour of frames is far more than the 5 seconds allowed, so any effect would show.
    EXPECT_LE(clock.NowSeconds(), WallClock::SystemLocalSeconds() + 5);

    ASSERT_TRUE(clock.Set("2030-06-15 08:00:00"));
    const std::int64_t target = *ParseDateTime("2030-06-15 08:00:00");
    EXPECT_GE(clock.NowSeconds(), target);
    EXPECT_LE(clock.NowSeconds(), target + 5);

    // Turning virtual keeps the reading and then holds still.
    clock.UseVirtualTime();
    const std::int64_t frozen = clock.NowSeconds();
    EXPECT_GE(frozen, target);
    EXPECT_LE(frozen, target + 5);
    clock.Advance(2);
    // Exact equality is possible here because the virtual clock no longer follows the system.
    EXPECT_EQ(clock.NowSeconds(), frozen + 2);
}

}  // namespace
}  // namespace fh
