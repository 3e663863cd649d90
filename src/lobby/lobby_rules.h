#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fh {

// What a lobby opening shows besides itself.
enum class OpeningShow { SignInPrompt, LevelUp, Interstitial, FreeChipsOffer, InterstitialOnly, Nothing };

// The choice of a lobby opening. `draw100` draws uniformly from 0..99; it is called once for every
// opening after the first, and a second time only when that first draw falls in the advert band.
OpeningShow DrawOpening(bool firstAfterStart, bool pendingLevel, const std::function<int()>& draw100);

// An interstitial with probability (prob + 1) %: shown when the draw r (0..99) is at most prob.
inline bool AdDrawShows(int prob, int r) {
    return r <= prob;
}

// The lobby's rewarded-video reward, drawn by index.
inline constexpr std::array<double, 16> kRewardAmounts = {100, 200,  250,  500,  1000, 200, 750, 500,
                                                          100, 2000, 2500, 5000, 200,  350, 500, 100};

// The games-service toast shows on every fifth first lobby: at counts 0, 5, 10 ...
inline bool GamesAppToastDue(int count) {
    return count % 5 == 0;
}

// How footer entry k looks while entry `selected` is chosen: home stays clickable when chosen.
struct FooterLook {
    bool highlighted;
    bool clickable;
};
inline FooterLook FooterEntryLook(int k, int selected) {
    return {k == selected, k != selected || selected == 2};
}

// One table of the table list.
struct TableOffer {
    std::string name;
    int boot = 0;
};
inline constexpr int kMasterTableBoot = 20000;
// The table list as configured (a JSON array of {"name","boot"}); the built-in ladder when the text
// is missing or unreadable. Entries without a positive boot are skipped.
std::vector<TableOffer> ParseTableList(const std::optional<std::string>& text);
const std::vector<TableOffer>& DefaultTableList();

// The stakes of the stake screen.
inline constexpr std::array<long long, 8> kStakeBoots = {100, 500, 1000, 5000, 10000, 50000, 100000, 500000};

// A slider position as an index into a ladder of `count` entries (truncated, kept in range).
int LadderIndex(float sliderValue, std::size_t count);

}  // namespace fh
