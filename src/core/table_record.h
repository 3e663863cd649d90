#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/score.h"

namespace fh {

class KeyValueStore;

// A table that is still being played, as stored at every hand's end: a run closed or killed at the
// table offers it again at the next start, with its fee already paid.
struct TableSeatRecord {
    int id = 0;  // 0 for the user, otherwise the robot's roster id
    std::string username;
    double chip = 0;  // as seated, after the fee
    bool operator==(const TableSeatRecord&) const = default;
};

struct TableRecord {
    double boot_amount = 0;
    // The first bidder of the last hand dealt (-1 before the first deal): the next deal moves on.
    int Bidder_Turn = -1;
    std::vector<ScorePair> RoundScore;  // the running totals after every scored hand
    std::array<TableSeatRecord, 4> seats{};
    bool operator==(const TableRecord&) const = default;
};

// The store key of the unfinished table.
inline constexpr const char* kTableRecordKey = "unfinishedTable";

// Bounds of a record read back: a boot amount above this, or a chip balance beyond it, is not one
// the game writes.
inline constexpr double kMaxRecordChips = 1e15;
inline constexpr std::size_t kMaxRecordHands = 10000;
inline constexpr std::size_t kMaxRecordName = 256;  // bytes

std::string TableRecordText(const TableRecord& record);
// Nullopt, with the reason in `why`, unless the text is a record the game could have written: every
// field present with its type and in bounds, the sheet short of the game's end, four seats with the
// user in seat 0 and three different robots.
std::optional<TableRecord> ParseTableRecord(const std::string& text, std::string* why = nullptr);

// The store's side, none of which flushes: the caller's flush commits the record with what it is
// saved with.
void StageTableRecord(KeyValueStore& store, const TableRecord& record);
void ForgetTableRecord(KeyValueStore& store);
// Reads the stored record and removes it from the store; an unreadable one is dropped with a warning.
std::optional<TableRecord> TakeTableRecord(KeyValueStore& store);

}  // namespace fh
