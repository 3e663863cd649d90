#pragma once
#include <array>
#include <string>

#include "screens/popup.h"

namespace fh {

// The rate-us prompt: five stars (none chosen at opening), "submit", which remembers the rating
// with its date and opens the store page, and "close".
class RateUs : public Popup {
public:
    static RateUs* Inst;  // the one created last, until it is removed
    static RateUs* Open(Node& layer);

    RateUs();

    void OnStarClick(int index);
    // "submit" and "close"; the first also shows the rating panel alone before acting.
    void RateBtnClick(const std::string& id);
    void OnrateUsClick(const std::string& id);
    // How many stars are chosen: 0 until one is tapped.
    int Chosen() const { return chosen_; }

    Node* popup = nullptr;
    std::array<Node*, 5> star{};
    Node* Rate = nullptr;

private:
    int chosen_ = 0;
};

}  // namespace fh
