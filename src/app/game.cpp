#include "app/game.h"

#include "app/games_binding.h"
#include "app/splash.h"
#include "core/gs.h"
#include "lobby/lobby_scene.h"
#include "platform/runtime.h"
#include "screens/alert_ui.h"
#include "table/table_automation.h"
#include "table/table_scene.h"

namespace fh {

AutomationGameHooks InstallGame(Runtime& runtime) {
    runtime.RegisterScene("Splash", [&runtime](Node& scene) {
        scene.AddChild<Splash>();
        BindGamesService(runtime);  // beside GS, which the splash has made
    });
    runtime.RegisterScene("Dashboard", BuildDashboardScene);
    runtime.RegisterScene("Playing", BuildPlayingScene);
    runtime.LoadScene("Splash");

    AutomationGameHooks hooks;
    hooks.fillSnapshot = [](nlohmann::ordered_json& s) {
        if (GS::Inst) s["profile"] = GS::Inst->ProfileJson();
        nlohmann::ordered_json alerts = nlohmann::ordered_json::array();
        for (AlertUI* a : AlertUI::OpenAlerts())
            alerts.push_back({{"title", a->title->Text().text}, {"msg", a->msg->Text().text}});
        s["alerts"] = alerts;
        s["table"] = TableSnapshot();
        s["games"] = GamesSnapshot();
    };
    AddTableCommands(hooks);
    AddGamesCommands(hooks);
    return hooks;
}

}  // namespace fh
