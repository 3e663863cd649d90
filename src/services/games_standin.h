#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/games_service.h"
#include "platform/node.h"

namespace fh {

// The folder that stands for the games-service account ("cloud" in the data folder unless
// `--cloud-dir` names one). Two data folders sharing one are two installations of one account.
void SetGamesCloudFolder(const std::string& folder);
std::string GamesCloudFolder();

// The games service on the desktop and under tests: saved games and the leaderboard are files in
// the cloud folder; answers come after `delay` seconds of real time (virtual when headless). Its
// leaderboard screen is the panel "Leaderboard". Run-long, in the persistent root.
class GamesStandIn : public Node, public GamesService {
public:
    static GamesStandIn* Inst;
    // `installed`: whether the service's application counts as installed at the start.
    GamesStandIn(std::string cloudFolder, bool installed);
    ~GamesStandIn() override;

    bool Installed() const override { return installed; }
    void SignIn(std::function<void(bool)> done) override;
    bool SignedIn() const override { return signedIn_; }
    void SignOut() override { signedIn_ = false; }
    void ReportScore(const std::string& leaderboard, std::int64_t score) override;
    void ShowLeaderboard(const std::string& leaderboard) override;
    void OpenSavedGame(const std::string& name, std::function<void(GamesStatus, SavedGame)> done) override;
    void ReadSavedGame(const SavedGame& game, std::function<void(GamesStatus, std::string)> done) override;
    void CommitSavedGame(const SavedGame& game, std::string bytes, std::int64_t playedMilliseconds,
                         std::string description, std::function<void(GamesStatus)> done) override;

    // --- scripted by tools (the protocol's `games`)
    bool installed = false;
    enum class Answer { Succeed, Fail, Cancel };
    Answer signInAnswer = Answer::Succeed;
    double delay = 1;
    bool reachable = true;

    // The best scores of a leaderboard, best first, each with when it was reported.
    struct Score {
        std::int64_t score;
        std::string when;
    };
    std::vector<Score> Scores(const std::string& leaderboard) const;
    // The protocol's `games` value; `drain` empties the scores reported since the last drain.
    nlohmann::ordered_json Snapshot(bool drain = true);

    const std::string& Folder() const { return folder_; }
    // A saved game's name as the cloud folder can hold it: letters, digits, '-' and '_'.
    static bool UsableName(const std::string& name);

private:
    // Runs `answer` after the delay, if the service can be reached then.
    void Later(std::function<void()> answer);
    std::string SavePath(const std::string& name, const char* ext) const;
    std::string BoardPath(const std::string& leaderboard) const;
    std::optional<SavedGame> Stored(const std::string& name) const;

    std::string folder_;
    bool signedIn_ = false;
    std::vector<std::int64_t> reported_;
};

}  // namespace fh
