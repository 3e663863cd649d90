/*
 * Signs the player in to the games service, reports and shows the chips leaderboard, and keeps the
 * cloud save and the local profile in step. A sync is a chain of callbacks: open the saved game,
 * read its bytes, decode and check them, take the cloud's record if it has seen more games, then
 * commit the resulting profile to the same saved game. One sync runs at a time, under a round
 * number that tells a late answer from a current one. The callbacks given to the service test a
 * shared flag before they touch the object.
 */
#include "services/leaderboard_manager.h"

#include <cmath>
#include <limits>

#include "core/gs.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/task.h"
#include "platform/wallclock.h"
#include "screens/alert_ui.h"

namespace fh {

LeaderboardManager* LeaderboardManager::Inst = nullptr;

namespace {
Services& Svc() {
    return Runtime::Get().GetServices();
}
constexpr int kMaxCount = std::numeric_limits<int>::max() - 1;  // one more game must still fit
}  // namespace

LeaderboardManager::LeaderboardManager(GamesService& service)
    : Node("LeaderboardManager"), service_(service) {
    Inst = this;
    const Settings& settings = *Svc().settings;
    leaderBoardID = settings.GetString("leaderboard_id", "chips");
    saveGame = settings.GetString("save_game_name", "PelmoraVantorel");
    library = settings.GetString("nrbf_library_name", kDefaultSaveLibrary);
    // A name that is configured but empty counts as not set.
    if (library.empty()) library = kDefaultSaveLibrary;
}

// Pending callbacks hold their own share of the flag, so they can still read it once this object's
// memory is gone.
LeaderboardManager::~LeaderboardManager() {
    *alive_ = false;
    // A newer instance may have taken the pointer over, and must keep it.
    if (Inst == this) Inst = nullptr;
}

void LeaderboardManager::AuthenticateGplusService() {
    if (socialAuthenitcated()) return;
    GS* gs = GS::Inst;
    if (!gs) return;
    KeyValueStore& store = *Svc().store;
    const std::string gamesApp =
        Svc().settings->GetString("games_service_package", "com.google.android.play.games");
    if (!gs->isAppInstall(gamesApp)) {
        store.SetInt("playgames", 0);
        store.Flush();
        gs->ShowToastMsg("Google play services required for save your game progress & information.", 2);
        return;
    }
    service_.SignIn([this, alive = alive_](bool signedIn) {
        GS* gs = GS::Inst;
        if (!*alive || !gs) return;
        // A refused sign-in leaves the stored "playgames" value as it was; 0 is written when the
        // app is not installed, 1 after a successful sign-in.
        if (!signedIn) {
            gs->ShowToastMsg("Google play services not authenticate.", 2);
            return;
        }
        KeyValueStore& store = *Svc().store;
        store.SetInt("playgames", 1);
        store.Flush();
        if (socialAuthenitcated()) WriteUpdatedScore();
    });
}

void LeaderboardManager::WriteUpdateData() {
    if (socialAuthenitcated()) WriteUpdatedScore();
}

// Cuts toward zero: 1999.9 gives 1999 and -1.5 gives -1. NaN has to go first, since it would pass
// both range tests below and reach the cast, which is undefined for it.
std::int64_t LeaderboardManager::ScoreOf(double chips) {
    if (std::isnan(chips)) return 0;
    const double whole = std::trunc(chips);
    // 2^63 is the first double past the largest score.
    if (whole >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    // The comparison is strict here because -2^63 itself is a valid score, while +2^63 is not.
    if (whole < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(whole);
}

void LeaderboardManager::AuthenticateANDReport(double score) {
    if (socialAuthenitcated()) service_.ReportScore(leaderBoardID, ScoreOf(score));
}

void LeaderboardManager::AuthenticateANDShowLeaderboard() {
    if (socialAuthenitcated())
        service_.ShowLeaderboard(leaderBoardID);
    else if (GS::Inst)
        GS::Inst->ShowToastMsg("Leaderboard not available. Please try again later", 2);
}

void LeaderboardManager::ReadSavedGame(const std::string& filename,
                                       std::function<void(GamesStatus, SavedGame)> callback) {
    service_.OpenSavedGame(filename, std::move(callback));
}

std::int64_t LeaderboardManager::NextPlayedMilliseconds(std::int64_t milliseconds) {
    // The whole minutes played so far, and one more: the played time only grows, so the longest
    // played time is the latest save. (The minutes field alone, 0 to 59, would fall back every hour.)
    const std::int64_t minutes = std::max<std::int64_t>(milliseconds, 0) / 60000;
    // The cap leaves room for the added minute, so the product cannot overflow. 150000 ms is 2
    // whole minutes and gives 180000; a negative time counts as 0 and gives 60000.
    return (std::min<std::int64_t>(minutes, std::numeric_limits<std::int64_t>::max() / 60000 - 1) + 1) *
           60000;
}

void LeaderboardManager::WriteSavedGame(const SavedGame& game, std::string savedData,
                                        std::function<void(GamesStatus)> callback) {
    service_.CommitSavedGame(game, std::move(savedData), NextPlayedMilliseconds(game.playedMilliseconds),
                             "Saved at: " + Svc().clock->Now(), std::move(callback));
}

void LeaderboardManager::UpdateDetails() {
    if (refreshLobby) refreshLobby();
    AlertUI::Show(AlertKind::CloudRestored);
}

// Reports the first value that fails. WriteUpdatedScore calls this before it compares or restores
// anything, so an infinite balance or a negative game count from the cloud does not reach the
// profile.
std::string LeaderboardManager::Unusable(const SAVEDATA& d) {
    auto finite = [](double v) { return std::isfinite(v); };
    auto count = [](int v) { return v >= 0 && v <= kMaxCount; };
    const UserStatistics& s = d._statistics;
    if (!finite(d.myInfo.chip)) return "myInfo.chip is not a finite number";
    if (!finite(d.myInfo.highChip)) return "myInfo.highChip is not a finite number";
    if (!count(s.totalGamePlay))
        return "_statistics.totalGamePlay is outside 0.." + std::to_string(kMaxCount);
    if (!count(s.totalGameWon)) return "_statistics.totalGameWon is outside 0.." + std::to_string(kMaxCount);
    if (!count(s.totalGameLoss))
        return "_statistics.totalGameLoss is outside 0.." + std::to_string(kMaxCount);
    if (!finite(s.highestChipsLevel)) return "_statistics.highestChipsLevel is not a finite number";
    if (!finite(s.highestHandWon)) return "_statistics.highestHandWon is not a finite number";
    for (const Level& l : s.currentLevel.Levels)
        if (!finite(l._bonusChips) || !finite(l._targetFactor))
            return "a level holds a number that is not finite";
    return {};
}

// Needs GS::Inst to be set and a record that passed Unusable; WriteUpdatedScore sees to both.
void LeaderboardManager::Restore(const SAVEDATA& cloud) {
    GS& gs = *GS::Inst;
    // Into the records the profile already holds: a seated table shares the user's record, and
    // must go on seeing the one profile.
    PlayerDetail& me = *gs._profileInfo.myInfo;
    me = cloud.myInfo;
    me.profileUrl = gs.tempProfilePath;  // the picture is this installation's file
    gs._profileInfo.userStatistic = cloud._statistics;
    if (refreshUserSeat) refreshUserSeat();
}

void LeaderboardManager::WriteUpdatedScore() {
    if (syncing_) {
        syncAgain_ = true;  // one sync at a time; the next runs when this one ends
        return;
    }
    syncing_ = true;
    // The timeout and the callbacks below carry this number, so what belongs to an abandoned sync
    // cannot act on a later one.
    const int round = ++syncRound_;
    // The lambda captures nothing and takes its data as parameters: those are kept in the
    // coroutine's frame, whereas captures would die with the temporary lambda at the first wait.
    StartCoroutine([](LeaderboardManager& self, int r) -> Task {
        co_await WaitRealtime(kSyncTimeout);
        // By now this round may have ended and another begun, so both the flag and the number are
        // tested.
        if (self.syncing_ && self.syncRound_ == r) {
            LogInfo("cloud sync: the games service did not answer");
            self.EndSync(r);
        }
    }(*this, round));
    auto live = [this, round, alive = alive_] {
        return *alive && syncing_ && syncRound_ == round && GS::Inst;
    };
    ReadSavedGame(saveGame, [this, round, live](GamesStatus status, SavedGame game) {
        if (!live()) return;
        if (status != GamesStatus::Success) return EndSync(round);
        service_.ReadSavedGame(game, [this, round, live, game](GamesStatus status, std::string bytes) {
            if (!live()) return;
            // A failed read ends the sync without a commit, so the cloud copy is not overwritten
            // unseen.
            if (status != GamesStatus::Success) return EndSync(round);
            GS& gs = *GS::Inst;
            std::string error;
            std::optional<SAVEDATA> cloud = ReadSaveData(bytes, error);
            // Unusable's reason goes into the same string as the decoder's, so the log line below
            // shows whichever check failed.
            if (cloud && (error = Unusable(*cloud)).empty()) {
                savedCloudDetail = *cloud;
                // Strictly more games are needed: with 40 played on both sides the local record
                // stays, with 41 in the cloud it is replaced.
                if (gs._profileInfo.userStatistic.totalGamePlay < cloud->_statistics.totalGamePlay) {
                    Restore(*cloud);
                    UpdateDetails();
                }
            } else {
                LogInfo("Exception =====" + error);
            }
            // After a restore these are the cloud's values, otherwise the local ones, so the
            // commit writes the record that won. A save that could not be used is replaced by the
            // local record in the same way.
            savedCloudDetail.myInfo = *gs._profileInfo.myInfo;
            savedCloudDetail._statistics = gs._profileInfo.userStatistic;
            WriteSavedGame(game, WriteSaveData(savedCloudDetail, library),
                           [this, round, alive = alive_](GamesStatus) {
                               if (*alive) EndSync(round);
                           });
        });
    });
}

// Does nothing for a round that is already over, so a timeout and a late commit answer cannot both
// end a sync.
void LeaderboardManager::EndSync(int round) {
    if (!syncing_ || round != syncRound_) return;
    syncing_ = false;
    // The request flag is cleared before the new sync starts; however many requests came in
    // meanwhile, they lead to one further run.
    if (std::exchange(syncAgain_, false) && socialAuthenitcated()) WriteUpdatedScore();
}

}  // namespace fh
