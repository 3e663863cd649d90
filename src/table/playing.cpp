#include "core/gs.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "screens/alert_ui.h"
#include "screens/popup.h"
#include "table/table_scene.h"

namespace fh {

// Until the table is built: the seats and the way back to the lobby.
void BuildPlayingScene(Node& scene) {
    GS& gs = *GS::Inst;
    gs.isPlayingScreen = true;
    Node* table = scene.AddChild("Playing");
    table->size = {kLogicalWidth, kLogicalHeight};
    table->Image().picture = Runtime::Get().GetServices().resources->LoadPicture("felt.png");
    table->Image().tint = gs.TableColorForPlay;
    const Vec2 places[4] = {{0, -250}, {-520, 0}, {0, 250}, {520, 0}};
    for (std::size_t seat = 0; seat < gs._playersUIInfo.size() && seat < 4; ++seat) {
        const TablePlayerUIInfo& info = gs._playersUIInfo[seat];
        Node* frame = table->AddChild("seat_" + std::to_string(seat));
        frame->position = places[seat];
        frame->size = {96, 96};
        frame->Image().picture = info.pp;
        AddLabel(*frame, "name", info.info->username, look::kSmall, {0, -66}, {200, 24});
    }
    auto exit = [](const std::string&) {
        GS::Inst->PlaySFX(0);
        AlertUI::Show(AlertKind::ExitTable);
    };
    AddButton(*table, "exit", "Exit", {-560, 320}, {120, 48}, look::kButtonQuiet, exit);
    Runtime::Get().sceneBack = [exit] { exit("exit"); };
}

}  // namespace fh
