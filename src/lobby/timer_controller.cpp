/*
 * Counts down the seconds between chip collections and judges stored dates against the clock. A
 * collection picks the next waiting time from a cycle of four and starts a tick, which lowers the
 * count, copies it to GS, updates the lobby and saves it until nothing is left. The date functions
 * take the store and the time as arguments; the controller fetches both from the Runtime's
 * services, so Runtime and GS must exist before Start.
 */
#include "lobby/timer_controller.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/gs.h"
#include "lobby/dashboard.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/wallclock.h"

namespace fh {

TimerController* TimerController::Inst = nullptr;

namespace {
constexpr std::int64_t kDay = 24 * 60 * 60;

// An unreadable stored date counts as the earliest one the clock can name.
std::int64_t StoredDate(const KeyValueStore& store, const std::string& key) {
    static const std::int64_t earliest = *ParseDateTime("0001-01-01 00:00:00");
    return ParseDateTime(store.GetString(key)).value_or(earliest);
}

// Integer division truncates toward zero: -1 / 86400 is 0 with remainder -1, so the day becomes -1
// and the result -86400.
std::int64_t Midnight(std::int64_t seconds) {
    std::int64_t day = seconds / kDay;
    if (seconds % kDay < 0) --day;  // days before 1970 round down too
    return day * kDay;
}
}  // namespace

std::string CollectTimerText(int seconds) {
    seconds = std::max(0, seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

// Compares dates, not elapsed time: 23:59 to 00:01 the next day is 1, and an earlier `to` gives a
// negative count.
std::int64_t CalendarDaysBetween(std::int64_t from, std::int64_t to) {
    return (Midnight(to) - Midnight(from)) / kDay;
}

// The thresholds add up: 5 days adds the marker and drops "playgames", 9 days does all of it. An
// unreadable date counts as very old, so it is cleared too; once "rateDate" is gone, later calls
// return 0 at once.
std::int64_t RateDateHousekeeping(KeyValueStore& store, std::int64_t now, std::vector<std::string>& markers) {
    if (!store.HasKey("rateDate")) return 0;
    const std::int64_t days = CalendarDaysBetween(StoredDate(store, "rateDate"), now);
    auto forget = [&](const char* key) {
        if (!store.HasKey(key)) return;
        store.DeleteKey(key);
        store.Flush();
    };
    if (days >= 1) markers.push_back("dau");
    if (days >= 4) forget("playgames");
    if (days >= 8) {
        forget("rate");
        forget("rateDate");
    }
    return days;
}

bool DailySpinDue(KeyValueStore& store, std::int64_t now, bool always) {
    if (!store.HasKey("LaunchDate")) {
        store.SetString("LaunchDate", FormatDateTime(now));
        store.Flush();
    }
    const std::int64_t launch = StoredDate(store, "LaunchDate");
    if (launch > now) {
        // A clock set back would lock the wheel until it passed the later date by a day.
        store.SetString("LaunchDate", FormatDateTime(now));
        store.Flush();
        return always;
    }
    // Elapsed seconds, not calendar days: 86399 is too early, 86400 is due. Nothing here moves
    // "LaunchDate" once a spin is due, so the answer stays true until the date is rewritten.
    return always || now - launch >= kDay;
}

TimerController::TimerController() : Node("TimerController") {
    Inst = this;
}

TimerController::~TimerController() {
    // A newer controller may already have taken Inst over; its pointer must survive.
    if (Inst == this) Inst = nullptr;
}

void TimerController::Start() {
    Services& services = Runtime::Get().GetServices();
    checkDailyBonus = services.settings->GetBool("daily_spin_always", false);
    _time = std::max(0, GS::Inst->timer);
    RateDateHousekeeping(*services.store, services.clock->NowSeconds(), GS::Inst->liststr);
}

void TimerController::StartCollectChipTimer(int sec) {
    CollectTimeSpan = std::max(0, sec);
    CollectTimer = CollectTimerText(CollectTimeSpan);
    ShowInLobby();
    // One tick at a time: starting again replaces it. Off the lobby it draws nothing.
    CancelInvoke(kTick);
    InvokeRepeatingQuietly(kTick, 1, 1, [this] { UpdateCollectTimer(); });
}

void TimerController::AfterCollectChipStartTimer() {
    // Runs 0, 1, 2, 3, 0; from the initial 0 the first collection uses magicTime[1].
    _index = _index == 3 ? 0 : _index + 1;
    _time = GS::magicTime[std::size_t(_index)];
    GS::Inst->timer = _time;
    // Kept with the collection's own flush, which carries the chips (a tick flushes it too).
    Runtime::Get().GetServices().store->SetInt("time", _time);
    StartCollectChipTimer(_time);
}

void TimerController::UpdateCollectTimer() {
    // From 2, two ticks reach 0 and a third finds nothing left and cancels the tick, so Ticking()
    // stays true for a moment at 00:00.
    if (CollectTimeSpan > 0) {
        --_time;
        --CollectTimeSpan;
        GS::Inst->timer = _time;
    } else {
        _time = 0;
        CancelInvoke(kTick);
    }
    CollectTimer = CollectTimerText(CollectTimeSpan);
    ShowInLobby();
    GS::Inst->SaveTimer();
}

bool TimerController::isAbleToCollect() {
    Services& services = Runtime::Get().GetServices();
    return DailySpinDue(*services.store, services.clock->NowSeconds(), checkDailyBonus);
}

void TimerController::checkAndDeleteKey(const std::string& key) {
    KeyValueStore& store = *Runtime::Get().GetServices().store;
    if (!store.HasKey(key)) return;
    store.DeleteKey(key);
    store.Flush();
}

std::int64_t TimerController::FetchCustomDate(int day, int month, int year) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", year, month, day);
    // Text that does not parse gives the smallest int64; compare with it, since subtracting it can
    // overflow.
    return ParseDateTime(text).value_or(std::numeric_limits<std::int64_t>::min());
}

void TimerController::ShowInLobby() {
    if (!Dashboard::Inst) return;
    Dashboard::Inst->ShowMagicTimers();
    Runtime::Get().RequestRedraw();  // the countdown's label changed
}

}  // namespace fh
