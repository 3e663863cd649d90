#pragma once
#include <functional>
#include <map>
#include <string>

#include "core/records.h"  // QuestType

namespace fh {

class Node;

// A screen that another system builds and the lobby opens. `open` creates it in the given layer;
// `isOpen` is its Inst presence test; `close` runs its own closing (unset: nothing to close).
struct LobbyScreen {
    std::function<void(Node& layer)> open;
    std::function<bool()> isOpen;
    std::function<void()> close;
};

// The lobby's ways into the systems that live elsewhere (levels, quests, the timed bonus,
// advertising, the games service and the screens they own). Everything is empty until its system
// binds it at start-up; the lobby tests each one for presence and carries on without it.
struct LobbyLinks {
    static LobbyLinks& Get();
    // Empties every link (tests, and a system that goes away).
    void Clear() { *this = LobbyLinks{}; }

    // Levels: the index of the band reached (its badge in `levelIcons`), and progress 0..1.
    std::function<int()> levelIndex;
    std::function<float()> levelProgress;

    // Quests: how many are ready to collect; a report of progress by quest kind (the themes
    // report `_PurchaseCoins` here too).
    std::function<int()> pendingQuestCount;
    std::function<void(QuestType questType, int value)> updateQuest;

    // The timed bonus countdown.
    std::function<void()> startBonusDisplay;    // starts the countdown display with the remaining seconds
    std::function<double()> bonusRemaining;     // seconds left, <= 0 when ready
    std::function<std::string()> bonusText;     // minutes and seconds left
    std::function<int()> bonusIndex;            // the step, an index into GS::respectiveChips
    std::function<void()> afterBonusCollected;  // advances the step and restarts the countdown

    // Advertising.
    std::function<bool()> adsEnabled;
    std::function<void()> showBanner;
    std::function<void()> showInterstitialAd;
    std::function<void()> showInterstitialOnlyAd;
    // Installs the one handler a completed rewarded video pays through.
    std::function<void(std::function<void()>)> setRewardCallback;
    // A rewarded video is loaded; shows it (a show with none loaded starts a load).
    std::function<bool()> rewardedVideoReady;
    std::function<void()> showRewardedVideo;

    // The games service.
    std::function<bool()> isSignedIn;
    std::function<void(double chips)> reportScore;  // the chips leaderboard; nothing when signed out
    std::function<void()> writeCloudSave;           // nothing when signed out
    std::function<void()> showLeaderboard;

    // The wheel builds itself into the lobby's wheel panel when the lobby opens.
    std::function<void(Node& spinnerPanel)> buildWheel;
    // Opens the wheel's panel once the lobby has shown it.
    std::function<void()> openWheel;

    // Screens by name: "quests", "profile", "settings", "themes", "rules", "rateUs", "levelUp",
    // "freeChips".
    std::map<std::string, LobbyScreen> screens;
    // The screen of that name, or null when its system has not bound it.
    const LobbyScreen* Screen(const std::string& name) const;
};

}  // namespace fh
