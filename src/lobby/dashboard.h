#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/table_record.h"
#include "lobby/lobby_rules.h"
#include "platform/node.h"
#include "platform/task.h"
#include "screens/alert_ui.h"

namespace fh {

// The lobby "Dashboard": the hub between tables. It shows the user's name, picture, balance,
// level and quests, and leads to the tables, the footer screens and the free-chips sources.
class Dashboard : public Node {
public:
    static Dashboard* Inst;
    Dashboard();
    ~Dashboard() override;

    // The opening: runs once the scene's layers exist.
    void Start();

    void SetDashBoardData();
    void UpdateProgress();
    void UpdateQuestNotification();
    void ShowMagicTimers();
    void onCollectChip();
    void OnDashboardButtonClick(const std::string& id);
    void clickOnFooterIcon(int index);
    void OnPlayNow();
    void CoinAdd(double amount);
    // What CoinAdd shows, for chips credited already: the burst, the balance, the toast.
    void ShowCoinGain(double amount);
    void onRewardComplete();
    void ShareResultCallback(const std::string& result, const std::string& target);
    void WatchVideoBtnButtonClick();
    void showAd(int prob);
    void onCloseScreen();
    // Credits `amount` at once and flies 14 chips from `bonusParent` to `target` (its local units).
    Task PathAnimation(double amount, Vec2 target);
    // Shows the balance as it is now.
    void RefreshChips();
    // The footer back to home as a screen's own close leaves it: no sound, no screen closed.
    void FooterHomeQuietly() { SetFooterLooks(2); }
    // The button of footer entry `index` (named "footer_" + index).
    Node* FooterButton(int index) const;

    // --- the layers
    Node* dashboardPrefebUI = nullptr;            // popups: alerts, table list, private table...
    Node* dashboardPrefebFullScreenUI = nullptr;  // quests, profile, settings from the footer, themes

    // --- header
    Node* header = nullptr;
    Node* NameText = nullptr;
    Node* ChipsText = nullptr;
    Node* ProfilePic = nullptr;
    std::vector<Picture> levelIcons;
    Node* levelBedge = nullptr;
    Node* ProgressBar = nullptr;
    Node* questCountText = nullptr;
    Node* bonus_txt = nullptr;
    Node* coinCollectBtn = nullptr;
    bool isopen = false;

    // --- chips in flight
    Node* bonusParent = nullptr;
    Vec2 _bonuspath;
    Node* _coinBlastParticle = nullptr;

    // --- centre and footer
    Node* centerBtn = nullptr;
    Node* footer = nullptr;
    std::array<Node*, 6> Mode{};
    std::array<Picture, 2> CheckAndUnCheck;
    Vec2 headerVector3, footerVector3;
    Node* SpinnerPanel = nullptr;
    Vec2 centerScreenRef;
    Vec2 oldPosRef;

    static constexpr const std::array<double, 16>& amounts = kRewardAmounts;

    // What the last opening chose to show (for tools and tests).
    OpeningShow openingShow = OpeningShow::Nothing;

private:
    void BuildHeader();
    void BuildCentre();
    void BuildFooter();
    void FreshInstall();
    void HomeHighlight();
    void SetFooterLooks(int index);
    // Closes the open full-screen screens; settings too when asked. True when one was open.
    bool CloseFullScreens(bool withSettings);
    void OpenScreen(const std::string& name, Node& layer);
    bool ScreenOpen(const std::string& name) const;
    void Share();
    // The "Resume your table" question, for the table the last run left unfinished.
    void OfferUnfinishedTable(const TableRecord& record);
};

// Starts the current table at boot amount `boot`: the loading overlay, the table record, seating.
// The caller has checked the balance.
void StartTableAt(double boot);

// The chip shortage alert of the table list or the private table: a completed video from its
// watch button pays the lobby's reward.
void ShowChipShortageAlert(AlertKind kind);

}  // namespace fh
