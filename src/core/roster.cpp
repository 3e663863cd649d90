/*
 * Builds the robot players from the roster file and seats them with the user at a table. The
 * file's text becomes entries, the entries become fresh records appended to the profile's roster,
 * and SeatTable shuffles that roster and searches it for robots who can pay. When too few qualify,
 * the roster is trimmed and extended once, in place, and the search starts over. The seats share
 * their records with the profile, and Seating::Ok has the last word on whether a table is
 * returned.
 */
#include "core/roster.h"

#include <charconv>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "platform/json_record.h"
#include "platform/log.h"

namespace fh {

const std::vector<std::string> kGirlNames = {
    "Aanya",     "Aarna",  "Advika", "Binita",  "Chara", "Daksha",  "Dhriti", "Darika",  "Ekaja",
    "Ela ",      "Estaa",  "Eshika", "Eshana",  "Ekiya", "Forum",   "Falak",  "Geetika", "Hiral",
    "Hemangini", "Ishani", "Idika",  "Jeevika", "Jiera", "Kashvi",  "Krisha", "Lekha",   "Mihika",
    "Nyra",      "Pihu",   "Prisha", "Ridhi",   "Saira", "Shravya", "Turvi",  "Yashica"};

const std::vector<std::string> kBoyNames = {
    "Aarav",  "Advik",  "Chaitanya", "Darsh",   "Darpan",  "Hemang", "Ishaan",  "Jairaj",
    "Lohit",  "Manbir", "Mayan",     "Meet",    "Nishit",  "Nihal",  "Parijat", "Pranjal",
    "Rayaan", "Ronit",  "Reyansh",   "Samaksh", "Samesh ", "Sanket", "Sanat",   "Tejas",
    "Umang",  "Viraj",  "Vaidik",    "Vedant",  "Yash",    "Yatin",  "Yagnesh"};

namespace {
// Strips double quotes from both ends, then accepts the text only if the parse consumes all of it.
// "2500" gives 2500, while "2500.5" stops at the point and gives nothing, as do an empty text and
// a number too large for long long.
std::optional<long long> WholeNumber(std::string text) {
    while (!text.empty() && text.front() == '"') text.erase(text.begin());
    while (!text.empty() && text.back() == '"') text.pop_back();
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The comparison is strict: at a boot of 500 a robot with exactly 2500 chips does not qualify.
bool Qualifies(const PlayerDetail& p, double boot, int userId) {
    return p.id != userId && p.chip > 5 * boot;
}

// Counts ids rather than records, because the roster may hold several copies of one robot and only
// one of them can sit at a table.
std::size_t DistinctQualifyingIds(const std::vector<PlayerRef>& roster, double boot, int userId) {
    std::set<int> ids;
    for (auto& p : roster)
        if (Qualifies(*p, boot, userId)) ids.insert(p->id);
    return ids.size();
}

// Depth-first over the candidates in roster order, so the first set found is still a random one
// (the roster was shuffled); each robot brings a new id and a new name.
bool PickDistinctNames(const std::vector<PlayerRef>& candidates, std::size_t needed, std::set<int>& ids,
                       std::set<std::string>& names, std::vector<PlayerRef>& picked) {
    if (picked.size() == needed) return true;
    for (const PlayerRef& robot : candidates) {
        // Both sets start with the user's own id and name, so this test also keeps the user's
        // double out.
        if (ids.count(robot->id) || names.count(robot->username)) continue;
        ids.insert(robot->id);
        names.insert(robot->username);
        picked.push_back(robot);
        if (PickDistinctNames(candidates, needed, ids, names, picked)) return true;
        // Undoes the pick before trying the next robot. For two seats and the candidates (1,
        // Yash), (2, Yash), (1, Meet), starting with the first blocks both others; after the undo,
        // the second and third fit together.
        picked.pop_back();
        names.erase(robot->username);
        ids.erase(robot->id);
    }
    return false;
}
}  // namespace

std::vector<RosterEntry> ParseRosterFile(const std::optional<std::string>& text) {
    std::vector<RosterEntry> entries;
    if (!text) {
        LogWarning("the roster file is missing: no robots");
        return entries;
    }
    auto file = ParseOutsideJson(*text);
    if (file.is_discarded() || !file.is_array()) {
        LogWarning("the roster file is not a JSON array: no robots");
        return entries;
    }
    for (std::size_t i = 0; i < file.size(); ++i) {
        const auto& element = file[i];
        std::optional<long long> id, chip;
        if (element.is_object() && element.contains("id") && element["id"].is_number_integer())
            id = element["id"].get<long long>();
        if (element.is_object() && element.contains("chip")) {
            const auto& c = element["chip"];
            if (c.is_string()) chip = WholeNumber(c.get<std::string>());
            if (c.is_number_integer()) chip = c.get<long long>();
            // A float's text has a decimal point or an exponent, so WholeNumber refuses it and the
            // element is skipped below.
            if (c.is_number_float()) chip = WholeNumber(c.dump());
        }
        // The range test comes before the id is narrowed to int, so a huge id is skipped instead
        // of turning into another robot's.
        if (!id || !chip || *id < std::numeric_limits<int>::min() || *id > std::numeric_limits<int>::max()) {
            LogWarning("roster file element " + std::to_string(i) +
                       " has no whole \"id\" and \"chip\": skipped");
            continue;
        }
        // The position counts skipped elements too, so a bad element does not move the others
        // across the half that decides their names.
        entries.push_back({int(*id), double(*chip), i, file.size()});
    }
    return entries;
}

void AddRobot(ProfileData& profile, const std::vector<RosterEntry>& file, Random& random) {
    for (const RosterEntry& e : file) {
        auto robot = std::make_shared<PlayerDetail>();
        robot->id = e.id;
        // With five elements the half is 2, so positions 0 to 2 draw from the girls' names and 3
        // and 4 from the boys'.
        const auto& names = e.position > e.fileSize / 2 ? kBoyNames : kGirlNames;
        // Each copy draws its own name, so two copies of one id may be called differently and one
        // name may belong to several ids. SeatTable's search has to cope with both.
        robot->username = names[std::size_t(random.Range(0, int(names.size())))];
        robot->chip = e.chip;
        profile.RoboPlayerDetails.push_back(std::move(robot));
    }
}

void ExtendRoster(ProfileData& profile, const std::vector<RosterEntry>& file, Random& random) {
    // An id may occur more than once in the file, so the limit for each robot scales with its
    // number of entries there.
    std::map<int, std::size_t> copiesInFile;
    for (const RosterEntry& e : file) ++copiesInFile[e.id];
    auto& roster = profile.RoboPlayerDetails;
    for (auto [id, perCopy] : copiesInFile) {
        // Leaves space for the copy appended at the end: an id listed once is cut to 2 entries and
        // ends with 3.
        const std::size_t room = (kRosterCopiesPerRobot - 1) * perCopy;
        // Each pass rescans the roster because the erase invalidates its iterators. Copies with
        // 100, 900, 4000 and 2000 chips lose the 100 and then the 900. A seat that still holds an
        // erased record keeps it alive through its shared pointer.
        for (;;) {
            auto poorest = roster.end();
            std::size_t count = 0;
            for (auto it = roster.begin(); it != roster.end(); ++it)
                if ((*it)->id == id) {
                    ++count;
                    if (poorest == roster.end() || (*it)->chip < (*poorest)->chip) poorest = it;
                }
            if (count <= room) break;
            roster.erase(poorest);
        }
    }
    // Appending comes after the trimming, so the fresh copies are neither counted nor retired.
    AddRobot(profile, file, random);
}

// The set insert fails on a repeated id, so one pass finds both empty seats and doubled players.
bool Seating::Ok() const {
    if (numOfPlayer <= 0 || seats.size() != std::size_t(numOfPlayer)) return false;
    std::set<int> ids;
    for (const TablePlayerUIInfo& seat : seats)
        if (!seat.info || !ids.insert(seat.info->id).second) return false;
    return true;
}

Seating SeatTable(ProfileData& profile, double boot, int numOfPlayer, const std::vector<RosterEntry>& file,
                  const Picture& userPicture, const std::function<Picture(int id)>& avatarFor,
                  Random& random) {
    // A player count of zero or less asks for no robots here and is refused by Ok at the end.
    const std::size_t robotsNeeded = std::size_t(std::max(0, numOfPlayer - 1));
    const int userId = profile.myInfo->id;
    std::set<int> fileIds;
    for (const RosterEntry& e : file)
        if (e.id != userId && e.chip > 5 * boot) fileIds.insert(e.id);
    // Uses the same threshold as Qualifies, but on the file's chips: four players at a boot of
    // 1000 need three different ids with more than 5000 each.
    if (fileIds.size() < robotsNeeded) return {{}, "no robots can afford this stake", numOfPlayer};

    // One copy of the file brings every rich id of the file back, so one extension is enough.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Runs again on the second attempt, which mixes the fresh copies appended at the end in
        // with the older ones.
        Shuffle(profile.RoboPlayerDetails, random);
        if (DistinctQualifyingIds(profile.RoboPlayerDetails, boot, userId) < robotsNeeded) {
            ExtendRoster(profile, file, random);
            continue;
        }
        // One candidate per (id, name): copies alike change nothing in the search but its cost.
        std::vector<PlayerRef> candidates;
        // The first copy in shuffled order stands for its id and name, so which chip balance comes
        // to the table is also left to chance.
        std::set<std::pair<int, std::string>> seen;
        for (auto& robot : profile.RoboPlayerDetails)
            if (Qualifies(*robot, boot, userId) && seen.insert({robot->id, robot->username}).second)
                candidates.push_back(robot);
        std::vector<PlayerRef> picked;
        std::set<int> ids{userId};
        std::set<std::string> names{profile.myInfo->username};
        std::set<std::string> freeNames;
        for (auto& robot : candidates)
            if (robot->username != profile.myInfo->username) freeNames.insert(robot->username);
        // Too few names to go round: the search could only fail, the long way.
        if (freeNames.size() < robotsNeeded ||
            !PickDistinctNames(candidates, robotsNeeded, ids, names, picked)) {
            // Starts again from the user alone, whether the search failed or was never run.
            picked.clear();
            ids = {userId};
            names = {profile.myInfo->username};
            // No set of different names: fill the seats in roster order, a new name when one is left.
            for (std::size_t k = 0; k < robotsNeeded; ++k) {
                PlayerRef choice;
                for (auto& robot : candidates) {
                    if (ids.count(robot->id)) continue;
                    // The first robot with an unused id is held as the fallback and gives way to
                    // the first one whose name is also new. Ids stay unique in either case; only
                    // names may repeat.
                    if (!choice) choice = robot;
                    if (!names.count(robot->username)) {
                        choice = robot;
                        break;
                    }
                }
                // Stopping early leaves the list short, which Ok then turns into a refusal.
                if (!choice) break;
                ids.insert(choice->id);
                names.insert(choice->username);
                picked.push_back(choice);
            }
        }
        Seating seating;
        seating.numOfPlayer = numOfPlayer;
        // The seat shares the profile's own record, so a change to the user's chips through either
        // one shows in both.
        seating.seats.push_back({profile.myInfo, userPicture});
        for (auto& robot : picked)
            seating.seats.push_back({robot, avatarFor ? avatarFor(robot->id) : Picture{}});
        if (!seating.Ok()) return {{}, "too few different robots can afford this stake", numOfPlayer};
        return seating;
    }
    // Reached only when both attempts found too few qualifying ids.
    return {{}, "no robots can afford this stake", numOfPlayer};
}

}  // namespace fh
