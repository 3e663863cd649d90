#pragma once
#include <array>
#include <string>
#include <vector>

#include "screens/popup.h"

namespace fh {

// The settings screen: the music, sound-effect and vibration switches, the version and the way to
// the rules. One builder makes both forms; the table's scales in, the lobby's slides in from the
// left (`GS.isPlayingScreen` chooses). A switch changes its flag at once; the store takes it at the
// next `GS::SaveData`.
class SettingUI : public Popup {
public:
    static SettingUI* Inst;  // the one created last, until it is removed
    // Creates the screen in `layer` (the lobby's popup or full-screen layer, or the table's popups).
    static SettingUI* Open(Node& layer);
    // Every settings screen open and not closing, oldest first.
    static const std::vector<SettingUI*>& OpenScreens();
    // Closes every open one (the score card does when it opens).
    static void CloseAll();

    SettingUI();
    ~SettingUI() override;

    void OnSettingBtnClick(const std::string& id);
    void onCloseScreen();

    Node* _rect = nullptr;
    Node* musicOnOff = nullptr;
    Node* soundOnOff = nullptr;
    Node* viabrateOnOff = nullptr;
    Node* version = nullptr;

    // The lobby form slides in from just off the screen's left edge, and out to x = -789, fading
    // as it goes so that the part still on the screen does not vanish at once.
    static constexpr float kSlideInFromX = -960;
    static constexpr float kSlideOutToX = -789;

private:
    // Shows a switch on or off (its on and off looks stand for the two pictures of `sounds`).
    static void ShowSwitch(Node& toggle, bool on);
    bool onTable_ = false;
};

}  // namespace fh
