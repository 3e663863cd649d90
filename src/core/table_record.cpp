/*
 * Turns an unfinished table into JSON text under one store key, and back again with strict checks.
 * Writing goes through TableRecordText to StageTableRecord; reading goes from TakeTableRecord
 * through ParseTableRecord to Read, which checks the fields while it fills the record. A failed
 * check throws Bad, which ParseTableRecord turns into an empty result with a reason. Writer and
 * reader must change together: a field that Read needs but the writer omits makes saved tables
 * unreadable.
 */
#include "core/table_record.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/settlement.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/store.h"

namespace fh {

namespace {
using Json = nlohmann::ordered_json;

constexpr int kRecordVersion = 1;

// Carries the reason a record is refused, from the checks below up to the catch in
// ParseTableRecord.
struct Bad {
    std::string why;
};

// The returned reference points into `object`, which must outlive it.
const Json& Need(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) throw Bad{std::string(key) + ": missing"};
    return *it;
}

// A JSON whole number as a long long; nullopt for anything else or one too large to hold.
std::optional<long long> Whole(const Json& j) {
    // The unsigned test comes first because is_number_integer() accepts unsigned values too: 2^63
    // would reach get<long long>() and come out negative.
    if (j.is_number_unsigned()) {
        const auto v = j.get<unsigned long long>();
        if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(v);
    }
    if (j.is_number_integer()) return j.get<long long>();
    return std::nullopt;
}

// The range is checked on the long long, before the cast, so `lo` and `hi` must themselves fit an
// int.
int WholeIn(const Json& object, const char* key, long long lo, long long hi) {
    const std::optional<long long> v = Whole(Need(object, key));
    if (!v) throw Bad{std::string(key) + ": not a whole number"};
    if (*v < lo || *v > hi) throw Bad{std::string(key) + ": out of range"};
    return int(*v);
}

// Chips are whole numbers held in doubles.
double ChipsIn(const Json& object, const char* key, double lo, double hi) {
    const Json& j = Need(object, key);
    // Floating-point JSON is accepted because TableRecordText writes chips from doubles: 20000 is
    // stored as 20000.0, which Whole would refuse.
    if (!j.is_number()) throw Bad{std::string(key) + ": not a number"};
    const double v = j.get<double>();
    if (!std::isfinite(v) || v != std::trunc(v)) throw Bad{std::string(key) + ": not a whole number"};
    if (v < lo || v > hi) throw Bad{std::string(key) + ": out of range"};
    return v;
}

TableRecord Read(const Json& j) {
    if (!j.is_object()) throw Bad{"not a JSON object"};
    // The version is checked before the other fields, so a record of another layout is refused for
    // its version and not for some missing field.
    if (WholeIn(j, "version", 0, std::numeric_limits<int>::max()) != kRecordVersion)
        throw Bad{"version: not one this game reads"};
    TableRecord r;
    r.boot_amount = ChipsIn(j, "boot_amount", 1, kMaxRecordChips);
    // Comparing doubles exactly works here: a pot of at most 4e15 is below 2^53, where whole
    // numbers have no rounding. A fee of 20000 needs a pot of 80000.
    if (ChipsIn(j, "pot", 0, 4 * kMaxRecordChips) != PotOf(r.boot_amount)) throw Bad{"pot: not four fees"};
    const Json& paid = Need(j, "feePaid");
    if (!paid.is_boolean() || !paid.get<bool>()) throw Bad{"feePaid: not true"};
    // Called for its check alone; the record has no field for the number.
    WholeIn(j, "numOfPlayer", 4, 4);  // every table has four seats
    r.Bidder_Turn = WholeIn(j, "Bidder_Turn", -1, 3);

    const Json& sheet = Need(j, "RoundScore");
    if (!sheet.is_array()) throw Bad{"RoundScore: not a list"};
    if (sheet.size() > kMaxRecordHands) throw Bad{"RoundScore: too long"};
    for (const Json& line : sheet) {
        if (!line.is_array() || line.size() != 2) throw Bad{"RoundScore: a line is not two totals"};
        const std::optional<long long> us = Whole(line[0]), them = Whole(line[1]);
        if (!us || !them) throw Bad{"RoundScore: a total is not a whole number"};
        // A line at 500 or -500 would have ended the game.
        if (*us < -499 || *us > 499 || *them < -499 || *them > 499)
            throw Bad{"RoundScore: a line ends the game"};
        r.RoundScore.push_back({int(*us), int(*them)});
    }
    // A scored hand was dealt: its first bidder is known.
    if (!r.RoundScore.empty() && r.Bidder_Turn < 0) throw Bad{"Bidder_Turn: no bidder after a hand"};

    const Json& seats = Need(j, "seats");
    if (!seats.is_array() || seats.size() != 4) throw Bad{"seats: not four seats"};
    for (std::size_t i = 0; i < 4; ++i) {
        const Json& s = seats[i];
        if (!s.is_object()) throw Bad{"seats: a seat is not an object"};
        TableSeatRecord& seat = r.seats[i];
        seat.id = WholeIn(s, "id", 0, std::numeric_limits<int>::max());
        const Json& name = Need(s, "username");
        if (!name.is_string() || name.get_ref<const std::string&>().size() > kMaxRecordName)
            throw Bad{"seats: a name is not a text of its length"};
        seat.username = name.get<std::string>();
        seat.chip = ChipsIn(s, "chip", 0, kMaxRecordChips);
    }
    if (r.seats[0].id != 0) throw Bad{"seats: seat 0 is not the user"};
    // Seat 0 is known to hold id 0, so the robots are compared among themselves: seat 2 with 1,
    // then seat 3 with 1 and 2.
    for (std::size_t i = 1; i < 4; ++i) {
        if (r.seats[i].id == 0) throw Bad{"seats: a robot seat holds the user"};
        for (std::size_t k = 1; k < i; ++k)
            if (r.seats[k].id == r.seats[i].id) throw Bad{"seats: one robot in two seats"};
    }
    return r;
}
}  // namespace

std::string TableRecordText(const TableRecord& record) {
    Json j;
    j["version"] = kRecordVersion;
    j["boot_amount"] = record.boot_amount;
    j["pot"] = PotOf(record.boot_amount);
    j["feePaid"] = true;
    j["numOfPlayer"] = 4;
    j["Bidder_Turn"] = record.Bidder_Turn;
    Json sheet = Json::array();
    // Two numbers in braces become a JSON array such as [120, -40]; the braced pairs for the seats
    // below start with a text key and so become objects.
    for (const ScorePair& line : record.RoundScore) sheet.push_back({line.us, line.them});
    j["RoundScore"] = std::move(sheet);
    Json seats = Json::array();
    for (const TableSeatRecord& s : record.seats)
        seats.push_back({{"id", s.id}, {"username", s.username}, {"chip", s.chip}});
    j["seats"] = std::move(seats);
    return JsonText(j);
}

std::optional<TableRecord> ParseTableRecord(const std::string& text, std::string* why) {
    const Json j = ParseOutsideJson<Json>(text);
    if (j.is_discarded()) {
        if (why) *why = "not JSON";
        return std::nullopt;
    }
    try {
        return Read(j);
    } catch (const Bad& bad) {
        // `why` is written on failure alone; after a success it keeps what the caller had in it.
        if (why) *why = bad.why;
    }
    return std::nullopt;
}

void StageTableRecord(KeyValueStore& store, const TableRecord& record) {
    store.SetString(kTableRecordKey, TableRecordText(record));
}

void ForgetTableRecord(KeyValueStore& store) {
    if (store.HasKey(kTableRecordKey)) store.DeleteKey(kTableRecordKey);
}

std::optional<TableRecord> TakeTableRecord(KeyValueStore& store) {
    if (!store.HasKey(kTableRecordKey)) return std::nullopt;
    const std::optional<StoreValue> stored = store.Get(kTableRecordKey);
    std::optional<TableRecord> record;
    // This reason stands when the stored value is of another type; ParseTableRecord replaces it
    // when the text itself is refused.
    std::string why = "not a text";
    if (stored && std::holds_alternative<std::string>(*stored))
        record = ParseTableRecord(std::get<std::string>(*stored), &why);
    if (!record) LogWarning("the unfinished table cannot be read, so it is dropped: " + why);
    // Deleted whether or not it could be read, so a damaged record is not met again at the next
    // start. The returned record is a copy and does not depend on the store.
    store.DeleteKey(kTableRecordKey);
    return record;
}

}  // namespace fh
