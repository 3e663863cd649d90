#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/games_service.h"
#include "platform/node.h"
#include "services/save_data.h"

namespace fh {

// The one object that talks to the games service: sign-in, the chips leaderboard and the cloud
// save of the user's record and statistics. Run-long, in the persistent root, beside GS.
class LeaderboardManager : public Node {
public:
    static LeaderboardManager* Inst;
    explicit LeaderboardManager(GamesService& service);
    ~LeaderboardManager() override;

    // --- settings
    std::string leaderBoardID;
    std::string saveGame;
    std::string library;  // the library name the cloud save's stream gives its classes
    SAVEDATA savedCloudDetail;

    bool socialAuthenitcated() const { return service_.SignedIn(); }
    void AuthenticateGplusService();
    void WriteUpdateData();
    void AuthenticateANDReport(double score);
    void AuthenticateANDShowLeaderboard();
    void ReadSavedGame(const std::string& filename, std::function<void(GamesStatus, SavedGame)> callback);
    void WriteSavedGame(const SavedGame& game, std::string savedData,
                        std::function<void(GamesStatus)> callback);
    void UpdateDetails();
    // The cloud sync: offers the cloud's record when it has seen more games, then writes the local one.
    void WriteUpdatedScore();
    bool Syncing() const { return syncing_; }

    // Bound by the composition: refreshes the lobby when it is open (true), and seat 0 at a table.
    std::function<bool()> refreshLobby;
    std::function<void()> refreshUserSeat;

    // The played time a commit gives a saved game that has played `milliseconds`: its whole minutes + 1.
    static std::int64_t NextPlayedMilliseconds(std::int64_t milliseconds);
    // The leaderboard score of a chip balance: the fraction cut off, saturating at the ends.
    static std::int64_t ScoreOf(double chips);
    // Empty when the profile can hold every value of `data`; else the reason it cannot.
    static std::string Unusable(const SAVEDATA& data);

    // A sync that hears nothing for this long (real seconds) gives up, so that the next can run.
    static constexpr double kSyncTimeout = 30;

private:
    void EndSync(int round);
    void Restore(const SAVEDATA& cloud);

    GamesService& service_;
    std::shared_ptr<bool> alive_ =
        std::make_shared<bool>(true);  // answers that outlive this object are dropped
    bool syncing_ = false, syncAgain_ = false;
    int syncRound_ = 0;
};

}  // namespace fh
