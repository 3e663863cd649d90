#pragma once
#include <cstdint>
#include <string>

#include "platform/node.h"

namespace fh {

class KeyValueStore;

// "MM:SS": whole minutes and the seconds part, each of at least two digits (360 gives 06:00).
std::string CollectTimerText(int seconds);
// Whole calendar days from the date of `from` to the date of `to` (both taken at midnight).
std::int64_t CalendarDaysBetween(std::int64_t from, std::int64_t to);
// The housekeeping keyed to the user's last rating, "rateDate" (absent: nothing). Returns the whole
// days since it; adds "dau" to `markers` from one day on, forgets the games-service choice from four
// and the rating itself from eight, each delete flushed at once.
std::int64_t RateDateHousekeeping(KeyValueStore& store, std::int64_t now, std::vector<std::string>& markers);
// Whether a daily wheel spin is due: 24 hours after "LaunchDate". An absent date, or one later than
// now (a clock set back), becomes now, flushed at once, and the answer is false.
bool DailySpinDue(KeyValueStore& store, std::int64_t now, bool always);

// The timed bonus: a countdown of a few minutes after each collection, then the next amount of
// GS::respectiveChips. One for the whole run, beside GS; it also answers whether the wheel's daily
// spin is due. Time is counted by its own once-a-second game-time tick only, never by the clock.
class TimerController : public Node {
public:
    static TimerController* Inst;
    TimerController();
    ~TimerController() override;

    // The start-up: the remaining seconds from GS::timer and the "rateDate" housekeeping.
    void Start();

    void StartCollectChipTimer(int sec);
    void AfterCollectChipStartTimer();
    void UpdateCollectTimer();
    bool isAbleToCollect();
    void checkAndDeleteKey(const std::string& key);
    // That calendar date at 00:00:00, in the wall clock's count of seconds.
    static std::int64_t FetchCustomDate(int day, int month, int year);

    int _index = 0;  // the step of the cycle; 0 after every start
    int _time = 0;   // seconds left; 0: the bonus is ready
    int CollectTimeSpan = 0;
    std::string CollectTimer;
    bool checkDailyBonus = false;  // the setting `daily_spin_always`
    bool Ticking() const { return IsInvoking(kTick); }

private:
    static constexpr const char* kTick = "UpdateCollectTimer";
    void ShowInLobby();
};

}  // namespace fh
