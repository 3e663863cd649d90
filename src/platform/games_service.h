#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace fh {

// How a request to the games service ended.
enum class GamesStatus { Success, Failed, NotSignedIn };

// A saved game as opened: its name, the version it was opened at, and its metadata.
struct SavedGame {
    std::string name;
    std::int64_t version = 0;
    std::int64_t playedMilliseconds = 0;  // the played time of the version opened
    std::string description;
};

// The phone's games service, as the game uses it: a sign-in with a yes/no answer, a leaderboard
// and saved games. Every answer comes later, on the main thread, from the frame loop; a service
// that cannot be reached may never answer.
class GamesService {
public:
    virtual ~GamesService() = default;

    // The service's own application is on the device.
    virtual bool Installed() const = 0;
    // Shows the service's sign-in; `done` gets true when the user is signed in.
    virtual void SignIn(std::function<void(bool signedIn)> done) = 0;
    virtual bool SignedIn() const = 0;
    virtual void SignOut() = 0;

    virtual void ReportScore(const std::string& leaderboard, std::int64_t score) = 0;
    // The service's own leaderboard screen.
    virtual void ShowLeaderboard(const std::string& leaderboard) = 0;

    // Opens the saved game `name` (made empty when there is none) from the cache or the network;
    // versions in conflict are resolved by keeping the one with the longest played time.
    virtual void OpenSavedGame(const std::string& name, std::function<void(GamesStatus, SavedGame)> done) = 0;
    virtual void ReadSavedGame(const SavedGame& game,
                               std::function<void(GamesStatus, std::string bytes)> done) = 0;
    // Writes `bytes` as the new content of the opened game, with its played time and description.
    virtual void CommitSavedGame(const SavedGame& game, std::string bytes, std::int64_t playedMilliseconds,
                                 std::string description, std::function<void(GamesStatus)> done) = 0;
};

}  // namespace fh
