#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fh {

// Local date-times are counted as seconds since 1970-01-01 00:00:00 of the civil calendar, with no
// time zone: the difference of two stored dates is plain arithmetic.

// "YYYY-MM-DD HH:MM:SS" exactly (years 0001 to 9999); nullopt for anything else or an impossible
// date or time ("2026-02-30 10:00:00", "2026-01-01 24:00:00").
std::optional<std::int64_t> ParseDateTime(std::string_view text);
// The reverse of ParseDateTime.
std::string FormatDateTime(std::int64_t seconds);

// The local wall clock. Real mode reads the system's local time; virtual mode (headless) starts
// at a given date-time and moves only by Advance() and Shift(). Set() and Shift() also work in real
// mode, as an offset to the system time.
class WallClock {
public:
    WallClock() = default;

    // Freezes the current reading as the start of a virtual clock.
    void UseVirtualTime();
    bool IsVirtual() const { return virtual_; }

    std::string Now() const { return FormatDateTime(NowSeconds()); }
    std::int64_t NowSeconds() const;

    // Sets the date-time; false (and no change) for a malformed text.
    bool Set(std::string_view text);
    // Moves the date-time by the given seconds (negative: back).
    void Shift(double seconds);
    // The runtime's per-frame real-time delta; moves a virtual clock only.
    void Advance(double seconds);

    // The system's local time in the same count.
    static std::int64_t SystemLocalSeconds();

private:
    bool virtual_ = false;
    std::int64_t base_ = 0;  // virtual: the start; real: unused
    double offset_ = 0;      // virtual: advanced + shifted; real: the shift against the system time
};

}  // namespace fh
