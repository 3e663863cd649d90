/*
 * Converts between date-time text and one count of seconds on the civil calendar, and keeps a
 * clock whose reading is a base plus an offset. Parsed text and the system's time both go through
 * DaysFromCivil; formatting goes back through CivilFromDays. In real mode the base is read from
 * the system at each query. UseVirtualTime freezes it, and Advance and Shift then move the clock
 * through the offset.
 */
#include "platform/wallclock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace fh {

namespace {

constexpr std::int64_t kDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years start in March here, so a leap day ends its year: 1970-01-01 becomes day 306 of 1969,
    // and the result is 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Taking out the leap days lets a division by 365 give the year: for 1970-01-01, doe is 135080
    // and (135080 - 92 + 3) / 365 is 369, in era 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

int DaysInMonth(std::int64_t y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return 29;
    return kDays[m - 1];
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // Division rounds towards zero; the correction puts second -1 on day -1, at 23:59:59.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool Digits(std::string_view text, size_t at, size_t count, int& out) {
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> ParseDateTime(std::string_view t) {
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':') {
        return std::nullopt;
    }
    int y, mo, d, h, mi, s;
    if (!Digits(t, 0, 4, y) || !Digits(t, 5, 2, mo) || !Digits(t, 8, 2, d) || !Digits(t, 11, 2, h) ||
        !Digits(t, 14, 2, mi) || !Digits(t, 17, 2, s)) {
        return std::nullopt;
    }
    // The month is checked before DaysInMonth uses it as an index.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    return DaysFromCivil(y, mo, d) * kDay + h * 3600 + mi * 60 + s;
}

std::string FormatDateTime(std::int64_t seconds) {
    const std::int64_t days = FloorDiv(seconds, kDay);
    const std::int64_t rest = seconds - days * kDay;
    std::int64_t y;
    int m, d;
    CivilFromDays(days, y, m, d);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(y), m, d,
                  int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return buffer;
}

std::int64_t WallClock::SystemLocalSeconds() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return std::int64_t(now);
    return DaysFromCivil(std::int64_t(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday) * kDay +
           local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::int64_t WallClock::NowSeconds() const {
    const std::int64_t base = virtual_ ? base_ : SystemLocalSeconds();
    // The offset keeps its fraction, so short frames add up to whole seconds.
    return base + std::int64_t(std::floor(offset_));
}

void WallClock::UseVirtualTime() {
    if (virtual_) return;
    // Read while the clock is still in real mode with its offset, so that an earlier Set or Shift
    // carries over.
    base_ = NowSeconds();
    offset_ = 0;
    virtual_ = true;
}

bool WallClock::Set(std::string_view text) {
    std::optional<std::int64_t> seconds = ParseDateTime(text);
    if (!seconds) return false;
    if (virtual_) {
        base_ = *seconds;
        offset_ = 0;
    } else {
        offset_ = double(*seconds - SystemLocalSeconds());
    }
    return true;
}

void WallClock::Shift(double seconds) {
    // A NaN or infinity would stay in the offset for good and has no integer value.
    if (std::isfinite(seconds)) offset_ += seconds;
}

void WallClock::Advance(double seconds) {
    if (virtual_ && std::isfinite(seconds) && seconds > 0) offset_ += seconds;
}

}  // namespace fh
