/*
 * Keeps the player's quests, with their progress and collected marks, in memory and in the
 * key-value store. The constructor loads the list stored under "Quest", or takes the built table
 * when there is none or it cannot be read. UpdateQuest and checkAllQuest change the list in memory
 * and then call SaveData, which writes it whole. The functions in `quests` hold the rules and take
 * the list or text as an argument, so they need no manager.
 */
#include "progression/quest_manager.h"

#include <nlohmann/json.hpp>

#include "core/gs.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"

namespace fh {

QuestManager* QuestManager::Inst = nullptr;

namespace quests {

// Progress is matched by questType, not by id or text. Quests that count the same event have
// separate types, so a played game must be reported as _Play5Game and as _Play10Game to advance
// both.
std::vector<Quest> BuiltTable() {
    using Q = QuestType;
    return {
        QuestManager::GetQuest(0, "Play table 5 times", Q::_Play5Game, 5, 1000),
        QuestManager::GetQuest(1, "Play table 10 times", Q::_Play10Game, 10, 3000),
        QuestManager::GetQuest(2, "Play table & Won 5 times", Q::_Won5Game, 5, 1500),
        QuestManager::GetQuest(3, "Play table & Won 10 times", Q::_Won10Game, 10, 4000),
        QuestManager::GetQuest(4, "Collect 15 times timer bonuses", Q::_CollectTimerBonus, 15, 1500),
        QuestManager::GetQuest(5, "Get 10 times rewards by wheel", Q::_EarnRewardByWheel, 10, 1000),
        QuestManager::GetQuest(6, "Play 20 Master tables", Q::_Play20Master, 20, 5000),
        QuestManager::GetQuest(7, "Share game with your 10 friends", Q::_ShareGame, 10, 1000),
        QuestManager::GetQuest(8, "Play & Won Open Misère 5 times", Q::_InviteFriends, 5, 500),
        QuestManager::GetQuest(9, "Purchase any 2 items from store", Q::_PurchaseCoins, 2, 2000),
    };
}

// Stops at the first quest of the type, so a second one of that type would not advance. The value
// keeps growing past the target and after the reward is collected.
bool AddProgress(std::vector<Quest>& list, QuestType type, double value) {
    for (Quest& quest : list)
        if (quest.questType == type) {
            quest.AchievedValue += value;
            return true;
        }
    return false;
}

// Reaching the target is enough: 5 of 5 is ready, 4 of 5 is not, and a collected quest no longer
// counts.
bool IsReady(const Quest& quest) {
    return !quest.isCompleted && quest.TargetValue <= quest.AchievedValue;
}

int PendingCount(const std::vector<Quest>& list) {
    int n = 0;
    for (const Quest& quest : list) n += IsReady(quest) ? 1 : 0;
    return n;
}

// An empty list counts as fully collected, since 0 equals 0.
bool AllCollected(const std::vector<Quest>& list) {
    std::size_t collected = 0;
    for (const Quest& quest : list) collected += quest.isCompleted ? 1 : 0;
    return collected == list.size();
}

void ResetAll(std::vector<Quest>& list) {
    for (Quest& quest : list) {
        quest.isCompleted = false;
        quest.AchievedValue = 0;
    }
}

std::optional<QuestData> Read(const std::string& text, std::string* error) {
    // `error` may be null, and it is written only on failure.
    auto fail = [&](const std::string& why) -> std::optional<QuestData> {
        if (error) *error = why;
        return std::nullopt;
    };
    auto j = ParseOutsideJson<nlohmann::ordered_json>(text);
    if (j.is_discarded()) return fail("not JSON");
    if (!j.is_object()) return fail("not a JSON object");
    auto list = j.find("Quests");
    if (list == j.end() || !list->is_array()) return fail("no \"Quests\" list");
    try {
        return j.get<QuestData>();  // strict: a member of the wrong type throws
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace quests

QuestManager::QuestManager() : Node("QuestManager") {
    Inst = this;
    Quests.clear();
    KeyValueStore& store = *Runtime::Get().GetServices().store;
    if (!store.HasKey("Quest")) {
        MakeQuests();
        return;
    }
    std::string error;
    auto stored = quests::Read(store.GetString("Quest"), &error);
    if (!stored) {
        // The built table stands in; the next save overwrites the unreadable text.
        LogWarning("the stored quests cannot be read (" + error + "); the built ones are used");
        const nlohmann::ordered_json params = {{"message", error}};
        GS::SendEvent("SearilizationException", params);
        MakeQuests();
        return;
    }
    Quests = std::move(stored->Quests);
}

QuestManager::~QuestManager() {
    // A newer manager may already have taken Inst, and this one must not clear it.
    if (Inst == this) Inst = nullptr;
}

void QuestManager::MakeQuests() {
    Quests = quests::BuiltTable();
}

Quest QuestManager::GetQuest(int id, const std::string& Name, QuestType questType, int TargetValue,
                             int Bonus) {
    Quest quest;
    quest.id = id;
    quest.Name = Name;
    quest.questType = questType;
    quest.TargetValue = TargetValue;
    quest.Bonus = Bonus;
    return quest;
}

void QuestManager::UpdateQuest(QuestType questType, int value) {
    quests::AddProgress(Quests, questType, value);
    SaveData();  // also when no quest counts that kind
}

void QuestManager::checkAllQuest() {
    // With nine of ten collected nothing is reset; the list is saved either way.
    if (quests::AllCollected(Quests)) resetQuest();
    SaveData();
}

void QuestManager::SaveData() {
    if (refreshBadge) refreshBadge();
    Services& services = Runtime::Get().GetServices();
    KeyValueStore& store = *services.store;
    store.SetString("version", services.settings->GetString("app_version", FH_VERSION_TEXT));
    QuestData data;
    data.Quests = Quests;
    store.SetString("Quest", ToJsonText(data));
    // Flushed last, so that it covers both the version and the quests.
    store.Flush();
}

}  // namespace fh
