#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/random.h"
#include "core/records.h"

namespace fh {

// One robot of the roster file, as read.
struct RosterEntry {
    int id = 0;
    double chip = 0;
    std::size_t position = 0;  // the element's index in the file
    std::size_t fileSize = 0;  // the file's element count
};

// Reads the whole roster file first: an element whose "id" or "chip" is not a whole number is
// skipped with a warning; a missing or unreadable file gives no robots.
std::vector<RosterEntry> ParseRosterFile(const std::optional<std::string>& text);

extern const std::vector<std::string> kGirlNames;
extern const std::vector<std::string> kBoyNames;

// Appends one fresh robot per file entry (file chips, a random name: the first half of the file,
// the middle element included, gets girls' names).
void AddRobot(ProfileData& profile, const std::vector<RosterEntry>& file, Random& random);

// In place: entry i swaps with a uniform draw from i to n - 1.
template <class T>
void Shuffle(std::vector<T>& items, Random& random) {
    const int n = int(items.size());
    for (int i = 0; i < n; ++i) std::swap(items[std::size_t(i)], items[std::size_t(random.Range(i, n))]);
}

// The most entries one robot of the file has in the roster: extending brings a fresh copy of every
// robot, so the worn copies beyond this are never needed to seat a table.
inline constexpr std::size_t kRosterCopiesPerRobot = 3;

// Seating's extension: a fresh copy of the file (AddRobot), after retiring the poorest copies of
// each robot that already has kRosterCopiesPerRobot - 1 or more, so the roster stays within
// kRosterCopiesPerRobot times the file however long the user plays.
void ExtendRoster(ProfileData& profile, const std::vector<RosterEntry>& file, Random& random);

struct Seating {
    std::vector<TablePlayerUIInfo> seats;  // the user first; empty when refused
    std::string refusal;
    int numOfPlayer = 0;
    // A table runs only with every seat filled by a different player: a short or doubled list
    // would seat a phantom.
    bool Ok() const;
};

// Seats the user and the robots of a table at boot amount `boot`: a robot qualifies with more than
// 5 × boot chips and an id that is neither the user's nor seated already. The roster is shuffled
// (and extended by ExtendRoster when too few different ids qualify); a stake the file itself
// cannot seat is refused before the roster changes. Among the qualifying robots, a set whose names
// differ from each other and from the user's is preferred when the roster holds one.
Seating SeatTable(ProfileData& profile, double boot, int numOfPlayer, const std::vector<RosterEntry>& file,
                  const Picture& userPicture, const std::function<Picture(int id)>& avatarFor,
                  Random& random);

}  // namespace fh
