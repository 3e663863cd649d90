/*
 * Registers the two scene builders, starts with the splash and gives automation a hook that
 * describes the game. The lobby builder uses GS::Inst without testing it, so the game state must
 * exist before the Dashboard scene is loaded, whereas the snapshot hook can run without it.
 */
#include "core/game.h"

#include "core/gs.h"
#include "core/splash.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "screens/alert_ui.h"
#include "screens/popup.h"

namespace fh {

namespace {

// Until the lobby is built: a title and one button that answers with a toast.
void BuildDashboard(Node& scene) {
    GS& gs = *GS::Inst;
    gs.isPlayingScreen = false;
    Node* lobby = scene.AddChild("Dashboard");
    lobby->size = {kLogicalWidth, kLogicalHeight};
    lobby->Image().picture = Runtime::Get().GetServices().resources->LoadPicture("felt.png");
    lobby->Image().tint = gs.TableColorForPlay;
    AddLabel(*lobby, "title", "Five Hundred", look::kTitle, {0, 120}, {900, 56}, look::kGold)->Text().bold = true;
    Node* play = AddButton(*lobby, "playNow", "Play", {0, -20}, {280, 84}, look::kPanel, [](const std::string&) {
        GS::Inst->PlaySFX(0);
        GS::Inst->ShowToastMsg("Tables open soon.", 2);
    });
    play->Image().cornerRadius = 18;
    play->Child("label")->Text().size = look::kTitle;
    play->Child("label")->Text().color = look::kGold;
    gs.isFromSplash = false;
    // Each time the lobby is built, the settings and the profile are written and flushed.
    gs.SaveData();
}

}  // namespace

AutomationGameHooks InstallGame(Runtime& runtime) {
    runtime.RegisterScene("Splash", [](Node& scene) { scene.AddChild<Splash>(); });
    runtime.RegisterScene("Dashboard", BuildDashboard);
    runtime.LoadScene("Splash");

    AutomationGameHooks hooks;
    // Captures nothing and looks up GS::Inst and the open alerts at each call, so it holds no
    // pointer that a scene change could leave dangling. Without a GS the profile key is absent.
    hooks.fillSnapshot = [](nlohmann::ordered_json& s) {
        if (GS::Inst) s["profile"] = GS::Inst->ProfileJson();
        nlohmann::ordered_json alerts = nlohmann::ordered_json::array();
        for (AlertUI* a : AlertUI::OpenAlerts())
            alerts.push_back({{"title", a->title->Text().text}, {"msg", a->msg->Text().text}});
        s["alerts"] = alerts;
    };
    return hooks;
}

}  // namespace fh
