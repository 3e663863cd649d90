#include "core/gs.h"
#include "platform/log.h"
#include "screens/popup.h"
#include "table/playing_script.h"
#include "table/table_scene.h"

namespace fh {

void BuildPlayingScene(Node& scene) {
    if (!GS::Inst) {
        LogError("the table needs the game state");
        return;
    }
    PlayingScript* table = scene.AddChild<PlayingScript>();
    PopupLayer();  // after the table, so popups are drawn over it
    table->Start();
}

}  // namespace fh
