#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/node.h"

namespace fh {

// The user's bid box: the 25 contract bids above the highest bid so far, pass, and the misère
// choices while no misère has been bid. It takes exactly one choice and then closes.
class BidSelection : public Node {
public:
    static BidSelection* Inst;
    // `onChoice` gets the bid index (-1 pass, 25 Misère, 26 Open Misère), once.
    BidSelection(int HighestBid, std::string highestText, std::function<void(int)> onChoice);
    ~BidSelection() override;

    std::array<Node*, 25> bidList{};
    Node* misereBtn = nullptr;
    Node* misereBtnOption = nullptr;
    Node* passBtn = nullptr;

    void OnClickBid(int bidNo);
    void OnClickBtn(const std::string& id);
    bool Chosen() const { return chosen_; }

    // What the box offers now: the bid buttons shown, and whether a misère may be chosen.
    std::vector<int> Offered() const;
    bool MisereAllowed() const;

    // Autoplay: the choice goes through the same buttons a tap would press.
    void Choose(int bid);

    // What a number key does in the box (see the .cpp): the bid button to focus or to press.
    DigitAnswer Digit(int digit, Node* focused) const;

private:
    void Choice(int bid);
    void Close();
    Node* _rect = nullptr;
    Node* _blurBG = nullptr;
    int HighestBid_;
    bool chosen_ = false;
    std::function<void(int)> onChoice_;
};

}  // namespace fh
