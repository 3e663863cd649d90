#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "screens/popup.h"

namespace fh {

// The games service's own leaderboard screen, as the desktop stand-in shows it: the chips
// leaderboard's best scores, best first. It sits in the overlay, above whichever scene is showing.
class LeaderboardPanel : public Popup {
public:
    struct Row {
        std::int64_t score;
        std::string when;
    };
    static LeaderboardPanel* Inst;
    explicit LeaderboardPanel(const std::vector<Row>& rows);
    void Close();

    Node* _rect = nullptr;
};

}  // namespace fh
