#pragma once
#include <functional>
#include <string>
#include <vector>

#include "screens/popup.h"

namespace fh {

// Every alert the game raises, each from one call site.
enum class AlertKind {
    TableListNoChips,     // the table list, not enough chips
    PrivateTableNoChips,  // lobby main buttons and private table, not enough chips
    NotEnoughCoins,       // quick play and the stake table
    PlayAgainNoChips,     // play again at the game's end
    LeaderboardSignIn,    // the leaderboard footer, not signed in
    FreeSpin,             // the wheel, daily spin used
    CloudRestored,        // a cloud save restored
    ThemeBought,
    CardBought,
    ThemeNoChips,
    CardNoChips,
    ExitTable,    // the table header's "exit"
    ResumeTable,  // the first lobby after a run closed at the table
};

// The message popup: a title, a message and the buttons its caller switches on.
class AlertUI : public Popup {
public:
    static AlertUI* Inst;  // the alert created last
    // Creates an alert in the scene's popup layer, with only OK switched on.
    static AlertUI* Create();
    // Creates the alert of that kind with its texts and buttons.
    static AlertUI* Show(AlertKind kind);
    // The open alerts, oldest first.
    static const std::vector<AlertUI*>& OpenAlerts();

    AlertUI();
    ~AlertUI() override;

    void Init(const std::string& title, const std::string& msg);
    void OnAlertButtonClick(const std::string& id);
    void onCloseScreen();

    Node* _rect = nullptr;
    Node* title = nullptr;
    Node* msg = nullptr;
    Node* OkBtn = nullptr;
    Node* CancleBtn = nullptr;
    Node* YesBtn = nullptr;
    Node* signIn = nullptr;
    Node* cancelSignBtn = nullptr;
    Node* watchBtn = nullptr;
    Node* NoBtn = nullptr;

    // A question's answer: set by the caller, it takes "yes" (true) and "no" (false) in place of
    // their own effects, and the alert closes.
    std::function<void(bool yes)> onChoice;

    // Bound by the systems that own them; unbound, "watch" says the video is not there.
    static std::function<bool()> rewardedVideoReady;
    static std::function<void()> showRewardedVideo;
    static std::function<void(int)> selectLobbyFooter;  // set while the lobby is open

private:
    void LayOutButtons();
};

}  // namespace fh
