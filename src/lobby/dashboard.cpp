#include "core/gs.h"
#include "lobby/lobby_scene.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "screens/popup.h"

namespace fh {

// Until the lobby is built: a title and quick play at a table of 500.
void BuildDashboardScene(Node& scene) {
    GS& gs = *GS::Inst;
    gs.isPlayingScreen = false;
    Node* lobby = scene.AddChild("Dashboard");
    lobby->size = {kLogicalWidth, kLogicalHeight};
    lobby->Image().picture = Runtime::Get().GetServices().resources->LoadPicture("felt.png");
    lobby->Image().tint = gs.TableColorForPlay;
    AddLabel(*lobby, "title", "Five Hundred", look::kTitle, {0, 120}, {900, 56}, look::kGold)->Text().bold = true;
    Node* play = AddButton(*lobby, "playNow", "Play", {0, -20}, {280, 84}, look::kPanel, [](const std::string&) {
        GS& gs = *GS::Inst;
        gs.PlaySFX(0);
        gs.numOfPlayer = 4;
        gs._tableInfo.boot_amount = 500;
        gs.LoadGameWithTableInfo();
    });
    play->Image().cornerRadius = 18;
    play->Child("label")->Text().size = look::kTitle;
    play->Child("label")->Text().color = look::kGold;
    gs.isFromSplash = false;
    gs.SaveData();
}

}  // namespace fh
