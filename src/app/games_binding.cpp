#include "app/games_binding.h"

#include "core/gs.h"
#include "lobby/dashboard.h"
#include "lobby/lobby_links.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "services/games_standin.h"
#include "services/leaderboard_manager.h"
#include "table/player_rend.h"
#include "table/playing_script.h"

namespace fh {

namespace {
using Json = nlohmann::ordered_json;

LeaderboardManager* Manager() {
    return LeaderboardManager::Inst;
}
}  // namespace

void BindGamesService(Runtime& runtime) {
    // Needs GS, and does nothing if a manager exists, so the splash scene can be built again
    // without a second service.
    if (Manager() || !GS::Inst) return;
    const Settings& settings = *runtime.GetServices().settings;
    const std::string gamesApp = settings.GetString("games_service_package", "com.google.android.play.games");
    // The setting gives just the initial installed state; the "games" command can change it later.
    auto* standIn = runtime.Persistent().AddChild<GamesStandIn>(GamesCloudFolder(),
                                                                settings.IsApplicationInstalled(gamesApp));
    auto* manager = runtime.Persistent().AddChild<LeaderboardManager>(*standIn);

    GS& gs = *GS::Inst;
    // The sign-in starts only while the device reaches some network.
    gs.signInSink = [] {
        if (GS::Inst && GS::Inst->internetAvail() && Manager()) Manager()->AuthenticateGplusService();
    };
    // The games package is the stand-in's to answer; every other one is the `installed_apps` setting's.
    gs.packageQuery = [gamesApp](const std::string& package) {
        if (package == gamesApp && GamesStandIn::Inst) return GamesStandIn::Inst->Installed();
        return Runtime::Get().GetServices().settings->IsApplicationInstalled(package);
    };
    manager->refreshLobby = [] {
        if (!Dashboard::Inst) return false;
        Dashboard::Inst->SetDashBoardData();
        return true;
    };
    manager->refreshUserSeat = [] {
        GS* g = GS::Inst;
        PlayingScript* table = PlayingScript::Inst;
        // Index 0 is the user in both lists. A table may exist before its seats or the player data
        // do, so both are checked.
        if (g && table && !g->_playersUIInfo.empty() && table->fourPlayers[0])
            table->fourPlayers[0]->SetData(g->_playersUIInfo[0]);
    };

    LobbyLinks& links = LobbyLinks::Get();
    links.isSignedIn = [] { return Manager() && Manager()->socialAuthenitcated(); };
    links.reportScore = [](double chips) {
        if (Manager()) Manager()->AuthenticateANDReport(chips);
    };
    links.writeCloudSave = [] {
        if (Manager()) Manager()->WriteUpdateData();
    };
    links.showLeaderboard = [] {
        if (Manager()) Manager()->AuthenticateANDShowLeaderboard();
    };
}

Json GamesSnapshot() {
    return GamesStandIn::Inst ? GamesStandIn::Inst->Snapshot() : Json();
}

void AddGamesCommands(AutomationGameHooks& hooks) {
    hooks.commands.emplace_back("games", [](Automation& a, const Json& command) {
        GamesStandIn* games = GamesStandIn::Inst;
        if (!games) return a.Fail("the games service is not there yet");
        // Every field is checked before any is applied.
        auto wrong = [&](const char* key, bool fits) { return command.contains(key) && !fits; };
        if (wrong("installed", command.value("installed", Json()).is_boolean()))
            return a.Fail("games: \"installed\" must be true or false");
        if (wrong("reachable", command.value("reachable", Json()).is_boolean()))
            return a.Fail("games: \"reachable\" must be true or false");
        std::optional<GamesStandIn::Answer> answer;
        if (command.contains("signIn")) {
            const Json& v = command["signIn"];
            // A value that is not a string becomes empty, matches no answer and is refused below
            // like an unknown word.
            const std::string s = v.is_string() ? v.get<std::string>() : "";
            if (s == "succeed") answer = GamesStandIn::Answer::Succeed;
            if (s == "fail") answer = GamesStandIn::Answer::Fail;
            if (s == "cancel") answer = GamesStandIn::Answer::Cancel;
            if (!answer) return a.Fail("games: \"signIn\" must be \"succeed\", \"fail\" or \"cancel\"");
        }
        if (command.contains("delay")) {
            const Json& v = command["delay"];
            // The type test comes first because get<double>() throws on a string. 0 and 3600 are
            // accepted; -1 and 3600.5 are refused.
            if (!v.is_number() || !(v.get<double>() >= 0) || v.get<double>() > 3600)
                return a.Fail("games: \"delay\" must be a number of seconds from 0 to 3600");
        }
        // Keys left out keep their current values, so a command without any of them simply reports
        // the state.
        if (command.contains("installed")) games->installed = command["installed"].get<bool>();
        if (command.contains("reachable")) games->reachable = command["reachable"].get<bool>();
        if (answer) games->signInAnswer = *answer;
        if (command.contains("delay")) games->delay = command["delay"].get<double>();
        a.Answer(Json{{"games", games->Snapshot(/*drain=*/false)}});
    });
}

}  // namespace fh
