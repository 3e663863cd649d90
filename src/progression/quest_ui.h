#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"
#include "platform/picture.h"
#include "screens/popup.h"

namespace fh {

// What the quest screen reaches outside progression, bound from the lobby by the composition.
struct QuestUIHooks {
    // The bonus into the profile, staged for the collect's own flush.
    std::function<void(double amount)> credit;
    // The lobby's show of chips credited already, when the screen has slid away.
    std::function<void(double amount)> showGain;
    // The lobby's footer back to its home entry, without its sound and without closing screens.
    std::function<void()> footerHome;
    std::function<Picture()> chipIcon;  // the lobby's chip, beside each bonus
};

// One quest in the quest screen: its title, a progress bar with "(a / t)", the bonus and, on the
// right, a dim "In progress" (btnClaim) or the gold "Collect" / "Collected ✓" (btnComplete).
class QuestCell : public Node {
public:
    QuestCell(int index, const Picture& chip);

    // Shows `quest`, and caps its progress at the target in the record itself.
    void SetData(Quest& quest);
    void collect();

    std::function<void(Quest&)> onCollect;  // the screen's

    Node* NameText = nullptr;
    Node* ProgressText = nullptr;
    Node* BonusText = nullptr;
    Node* progress = nullptr;  // the bar's fill
    Node* btnComplete = nullptr;
    Node* btnClaim = nullptr;

private:
    Quest* quest_ = nullptr;
};

// The quest screen "QuestUI" in the lobby's full-screen layer: the ten quests in two columns,
// sliding in from the left. A collect credits its bonus with the collected quest, in one flush, and
// the lobby shows the chips arrive once the screen has slid away.
class QuestUI : public Popup {
public:
    static QuestUI* Inst;
    static QuestUI* Open(Node& layer, QuestUIHooks hooks);

    explicit QuestUI(QuestUIHooks hooks);

    void onBtnClick(const std::string& id);
    void onCollect(Quest& detail);
    // The slide out, then the bonus; the lobby's footer starts it too.
    void onCloseScreen();

    Node* _rect = nullptr;     // the panel that slides
    Node* listArea = nullptr;  // the cells
    std::vector<QuestCell*> cells;
    Vec2 oldPosRef;
    double bonusValue = 0;

protected:
    void OnEnd() override;

private:
    void CloseScreen();
    QuestUIHooks hooks_;
    bool collecting_ = false;
};

}  // namespace fh
