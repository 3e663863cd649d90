#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/node.h"
#include "screens/popup.h"

namespace fh {

// One row of the score sheet: the running totals of US and THEM after a hand, crossed through
// once a later hand has replaced them.
class ScoresCell : public Node {
public:
    ScoresCell(int hand, int usTotal, int themTotal, bool crossed);
    Node* us = nullptr;
    Node* them = nullptr;
    Node* redCheck0 = nullptr;
    Node* redCheck1 = nullptr;
};

// The score card: the sheet so far, the players of both sides, and at the game's end the result,
// the payout and the choice to play again or leave.
class ScoreCard : public Popup {
public:
    static ScoreCard* Inst;
    // `afterHand`: opened by the scoring of a hand (autoplay closes those between hands).
    explicit ScoreCard(bool afterHand);

    Node* _rect = nullptr;
    // The sheet's lines, kRowsShown at a time: dragged or wheeled through, opening at the newest.
    Node* scores = nullptr;
    Node* leaveButton = nullptr;
    Node* playAgainButton = nullptr;
    Node* continueButton = nullptr;
    std::array<Node*, 2> winMsgImg{};
    std::array<Node*, 4> playerName{};
    std::array<Node*, 4> playerProfileImg{};
    Node* particle = nullptr;
    Node* payoutText = nullptr;
    Node* loading = nullptr;

    void OnButtonClick(const std::string& id);
    void onCloseScreen();
    // The game's end: pays the user's side and counts the result, once per game.
    void DeclareWinner();
    void LoadDashboard();
    void LoadPlay();
    bool AfterHand() const { return afterHand_; }

private:
    void FillSheet();
    void ShowResult();
    void ScrollTo(float offset);
    float scroll_ = 0;     // layout units the list is moved up by; 0 shows hand 1 on top
    float maxScroll_ = 0;  // the newest line at the bottom
    float dragFromY_ = 0, dragFromScroll_ = 0;
    Node* scrollThumb_ = nullptr;  // beside a sheet longer than the list
    bool afterHand_;
    bool leaving_ = false;
};

}  // namespace fh
