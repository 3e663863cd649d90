#pragma once
#include "platform/node.h"

namespace fh {

// The loading overlay shown while a table is being seated; the scene change removes it.
class Preloader : public Node {
public:
    static Preloader* Inst;
    Preloader();
    ~Preloader() override;

    void PreloaderOnOff(bool isOn);
    bool IsOn() const { return child && child->active; }

    Node* child = nullptr;  // what shows while loading
};

}  // namespace fh
