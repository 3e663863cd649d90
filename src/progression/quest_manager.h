#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "platform/node.h"

namespace fh {

// The rules of the quest list on plain data, for the manager and its tests.
namespace quests {
// The ten quests as shipped, in id order, none started.
std::vector<Quest> BuiltTable();
// The first quest of that kind gains `value`, without limit and also when collected; false when no
// quest counts that kind.
bool AddProgress(std::vector<Quest>& list, QuestType type, double value);
// Target reached and not collected yet.
bool IsReady(const Quest& quest);
int PendingCount(const std::vector<Quest>& list);
// Every quest collected: the one moment the list starts again.
bool AllCollected(const std::vector<Quest>& list);
void ResetAll(std::vector<Quest>& list);
// A stored "Quest": nullopt, with the reason, when it is not JSON, has no "Quests" list or holds a
// member of the wrong type anywhere.
std::optional<QuestData> Read(const std::string& text, std::string* error = nullptr);
}  // namespace quests

// The ten standing quests, their progress and which are collected, kept in the store under
// "Quest". Lives for the whole run in the persistent root; every change is saved at once.
class QuestManager : public Node {
public:
    static QuestManager* Inst;
    // Takes the stored list, else builds the table; nothing is saved until the first change.
    QuestManager();
    ~QuestManager() override;

    std::vector<Quest> Quests;  // in id order; never grows or shrinks during the run

    // Refreshes the lobby's badge when there is a lobby (bound by the composition).
    std::function<void()> refreshBadge;

    void MakeQuests();
    static Quest GetQuest(int id, const std::string& Name, QuestType questType, int TargetValue, int Bonus);
    void UpdateQuest(QuestType questType, int value);
    int pendingQuestCount() const { return quests::PendingCount(Quests); }
    void checkAllQuest();
    void resetQuest() { quests::ResetAll(Quests); }
    // The badge, then "version" and "Quest", in one flush.
    void SaveData();
};

}  // namespace fh
