#pragma once
#include "platform/node.h"

namespace fh {

// The start scene: it creates the game state and shows the splash until the lobby loads.
class Splash : public Node {
public:
    static Splash* Inst;
    Splash();
    ~Splash() override;
    void LoadDashboard();
};

}  // namespace fh
