#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/records.h"

namespace fh {

// The cloud save's content: the user's record and statistics.
struct SAVEDATA {
    PlayerDetail myInfo;
    UserStatistics _statistics;
};

// The library our writer names when none is given (a setting, `nrbf_library_name`).
inline constexpr const char* kDefaultSaveLibrary =
    "FiveHundred, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The record as JSON by field name; non-finite numbers as "NaN", "Infinity", "-Infinity".
nlohmann::ordered_json SaveDataToJson(const SAVEDATA& data);
// The reverse: an absent key keeps its default; a value of the wrong type or out of range, or a key
// the record does not have, is an error (nullopt, with the reason).
std::optional<SAVEDATA> SaveDataFromJson(const nlohmann::json& json, std::string& error);

// The MS-NRBF stream of the record graph (SAVEDATA, PlayerDetail, UserStatistics, LevelData, the
// list of Level), laid out as the .NET BinaryFormatter lays it out: for one graph and one library
// name, the same bytes.
std::string WriteSaveData(const SAVEDATA& data, const std::string& library = kDefaultSaveLibrary);

// Reads such a stream from outside bytes. Classes are bound by type name whatever library they
// name; members by name in any order; extra primitive or string members are skipped. Anything
// else (a missing member, a type other than the one expected, a dangling or repeated id, a record
// kind the graph does not use, a bound exceeded) is one error with the reason, and nullopt.
std::optional<SAVEDATA> ReadSaveData(std::string_view bytes, std::string& error);

// The stream's bounds, checked before anything is allocated.
namespace nrbf_limits {
inline constexpr std::size_t kStreamBytes = 64 * 1024;
inline constexpr std::size_t kStringBytes = 1024;
inline constexpr int kMembers = 32;
inline constexpr int kArrayItems = 1024;
}  // namespace nrbf_limits

}  // namespace fh
