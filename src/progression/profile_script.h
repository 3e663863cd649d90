#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "platform/picture.h"
#include "screens/popup.h"

namespace fh {

class GS;

// What the profile screen reaches outside progression; the composition binds it from the lobby's
// links, so that progression never sees the lobby or the services. Each hook may be empty.
struct ProfileHooks {
    // The lobby's refresh, which shows the profile and saves it; false when there is no lobby.
    std::function<bool()> refreshLobby;
    std::function<Picture()> levelBadge;  // the picture the lobby shows as its level badge
    std::function<Vec2()> centreRef;      // the lobby's centre reference point
    // True where no rewarded video can be shown at all (no advertising adapter): the camera and
    // the gallery are open without one.
    std::function<bool()> unlockedWithoutVideo;
    std::function<bool()> rewardedVideoReady;
    std::function<void()> showRewardedVideo;
    std::function<void(std::function<void()>)> setRewardCallback;
};

// The numbers of the profile screen, as it shows them.
struct ProfileNumbers {
    std::string played, won, successRate, lossRate, highestChips, levelTarget;
};
// The next target of the screen's own list (5, 10, 20, 50, 80, 100, 120, 150, 200, then 280 for
// ever) after `wins`, written "W/T".
std::string LevelCompletion(int wins);
// A rate of `count` in `played` games: the truncated integer percentage, written with two
// decimals and "%"; 0.00% without games.
std::string RateText(long long count, long long played);
ProfileNumbers ProfileNumbersOf(const UserStatistics& stats);

// What came of a picture the camera or the gallery answered.
enum class PictureChange { Cancelled, Unreadable, NotSaved, Changed };
// Reads the file at `path` (never written to), decodes it within the picture bounds, shrinks it
// to 128 pixels on its longer side, and writes it as PNG to `gs.tempProfilePath` in one atomic
// replacement; only once that is written does it become `gs.profile_pic` and the profile's
// `profileUrl`. Whatever fails leaves the old file, picture and profile as they were.
PictureChange ChangeProfilePicture(GS& gs, const std::optional<std::string>& path);

// The profile screen: name, picture, chips, level and play statistics; the name and the picture
// can be changed from it, and it leads to the achievements. The picture panel is part of it: its
// camera and gallery open only after a rewarded video watched during this opening.
class ProfileScript : public Popup {
public:
    static ProfileScript* Inst;
    static ProfileScript* Open(Node& layer, ProfileHooks hooks);

    explicit ProfileScript(ProfileHooks hooks);

    void SetProfiledata();
    void OnEditButtonClick(const std::string& id);
    void OnProfileSelectUIClick(const std::string& id);
    void onRewardCompleteForUploadPic();
    void UploadProfileOnClose();
    void BtnProfileBtnClick();
    // The screen's close ("close", the back key, the lobby's footer): drops a name being edited.
    void Close();

    bool Editing() const { return editing_; }
    bool PanelOpen() const { return panelOpen_; }
    bool Unlocked() const { return unlocked_; }

    // --- the texts and pictures
    Node* NameText = nullptr;
    Node* NameInput = nullptr;
    Node* EditButton = nullptr;
    std::array<Picture, 2> Check;  // the edit button: 0 while not editing, 1 while editing
    Node* ProfilePic = nullptr;
    Node* ChipsText = nullptr;
    Node* levelBedge = nullptr;
    Node* ProgressBar = nullptr;
    Node* levelTargetText = nullptr;
    Node* GamePlayText = nullptr;
    Node* GameWonText = nullptr;
    Node* successRateText = nullptr;
    Node* lossRateText = nullptr;
    Node* HighestChipsText = nullptr;
    // --- the picture panel
    Node* ProfileSelectPopup = nullptr;
    Node* UploadProfilePopup = nullptr;
    Node* UploadProfileCloseBtn = nullptr;
    std::array<Node*, 3> ProfileUploadButtons{};  // camera, gallery, watch a video
    // --- the sliding body
    Node* BG = nullptr;
    Vec2 oldPosRef;

private:
    void BuildBody();
    void BuildPanel();
    void ToggleNameEditing();
    void OpenPanel();
    void ClosePanel(bool sound);
    void ShowUnlocked(bool unlocked);
    // Asks the camera or the gallery; the answer may come after the screen has gone.
    void AskForPicture(bool camera);

    ProfileHooks hooks_;
    bool editing_ = false;
    bool panelOpen_ = false;
    bool unlocked_ = false;
    std::string shownName_;
    int serial_;
};

}  // namespace fh
