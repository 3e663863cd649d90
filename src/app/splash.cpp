#include "app/splash.h"

#include "core/gs.h"
#include "lobby/lobby_art.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/task.h"
#include "screens/popup.h"

namespace fh {

Splash* Splash::Inst = nullptr;

Splash::Splash() : Node("Splash") {
    Inst = this;
    Runtime& rt = Runtime::Get();
    if (!GS::Inst) rt.Persistent().AddChild<GS>();
    size = {kLogicalWidth, kLogicalHeight};
    // The lobby's own backdrop: made once, it is already a texture when the lobby's first frame draws.
    Image().picture =
        art::LobbyFelt(rt.GetServices().resources->LoadPicture("felt.png"), GS::Inst->TableColorForPlay);

    Node* logo = AddChild("logo");
    logo->Image().picture = rt.GetServices().resources->LoadPicture("splash/logo.png");
    Picture& pic = logo->Image().picture;
    logo->size = pic ? Vec2{float(pic.Width()), float(pic.Height())} : Vec2{220, 220};
    logo->position = {0, 30};
    AddLabel(*this, "loading", "Shuffling the deck…", look::kSmall, {0, -170}, {800, 30});
    // The splash is shown for one drawn frame, then the lobby loads: the first lobby frame is
    // on screen as soon as it can be.
    StartCoroutine([](Splash& splash) -> Task {
        co_await NextFrame();  // the frame that draws the splash
        co_await NextFrame();
        splash.LoadDashboard();
    }(*this));
}

Splash::~Splash() {
    if (Inst == this) Inst = nullptr;
}

void Splash::LoadDashboard() {
    GS::Inst->LoadNextScene("Dashboard");
}

}  // namespace fh
