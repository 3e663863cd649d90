#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/node.h"
#include "platform/task.h"

namespace fh {

// --- the wheel's rules, pure

inline constexpr std::array<int, 8> kDailyPrize = {1000, 2000, 500, 5000, 1500, 10000, 750, 3000};
inline constexpr std::array<int, 8> kWeelPrize = {250, 500, 100, 1000, 300, 2000, 200, 750};
// The spin's shape: fast at first, settling at the end, and exactly 1 at the end.
double SpinCurve(double t);
// The segment under the pointer (at the top) for a rotation of z degrees: label k is centred on
// 45 × k, so it holds from 45k − 22 up to 45k + 23.
int SegmentAt(double z);
// The rotation, 0 <= z < 360, of a wheel turned by `degrees`.
double NormalAngle(double degrees);
// One spin's run: `turns` whole turns (length 4 × turns progress units) and `segment` steps of
// `anglePerItem` more. While it runs the wheel is set to Angle() each frame; its end sets the wheel
// to the curve's end, which is where the angle is read.
class SpinRun {
public:
    SpinRun(int turns, int segment, int anglePerItem)
        : length_(4.0 * turns), angle_(double(anglePerItem) * segment + 360.0 * turns) {}
    bool Running() const { return progress_ < length_; }
    double Angle() const { return SpinCurve(progress_ / length_) * angle_; }
    void Advance(double seconds, double speed) { progress_ += seconds * speed; }
    double StopAngle() const { return NormalAngle(SpinCurve(1) * angle_); }
    double Seconds(double speed) const { return length_ / speed; }

private:
    double length_, angle_, progress_ = 0;
};
// Where a spin comes to rest with frames of `frame` seconds at the wheel's speed, as the wheel
// holds it (its rotation is a float).
double SpinStopAngle(int turns, int segment, double frame);

class SpinnerScript;

// The wheel itself: the spin, its stop and the prize of the segment it stopped on.
class SpinWheel : public Node {
public:
    static SpinWheel* Inst;
    SpinWheel();
    ~SpinWheel() override;

    void OnSpinBtnClick();
    bool Spinning() const { return spinning_; }
    // Shows a prize list on the segments.
    void ShowPrizes(const std::vector<int>& prizes);
    // Resting in the lobby, the wheel is a small control: its disk is painted at that size and
    // its amounts, too small to read there, are not drawn. The lobby's first frame then costs a
    // fraction of the open wheel's painting and turned text.
    void SetResting(bool resting);

    std::vector<int> DailyPrize{kDailyPrize.begin(), kDailyPrize.end()};
    std::vector<int> WeelPrize{kWeelPrize.begin(), kWeelPrize.end()};
    std::vector<int> prize;
    std::vector<int> labels;  // what the segments show
    float speed = 20;
    int anglePerItem = 45;
    int randomTime = 0;
    std::optional<int> prizeValue;
    int index = 0;
    bool isFree = false;
    Node* disk = nullptr;  // what turns
    Node* spinBTN = nullptr;
    std::array<Picture, 2> spinBtns;

private:
    Task SpinTheWheel(SpinRun run);
    bool spinning_ = false;
    Picture restingPicture_, openPicture_;  // made when first shown
};

// The daily wheel's panel: its opening and closing, the spin and collect buttons, the prize banner
// and the coins' flight. It lives in the lobby's `SpinnerPanel`; the small wheel rests in the lobby.
class SpinnerScript : public Node {
public:
    static SpinnerScript* Inst;
    explicit SpinnerScript(Node& panel);
    ~SpinnerScript() override;

    // "open" (from the lobby's wheel) or "close".
    void SpinnerClick(const std::string& what);
    // "spin", "collect", "2xcollect"; "close" closes while the close button shows.
    void OnOptionsBtnClick(const std::string& id);
    void onCloseScreen();
    void CompleteSpin();
    void onRewardComplete();
    void collect2xRewards();

    bool IsOpen() const { return open_; }
    bool isAble = false;
    bool isFree = false;

    Node* panel = nullptr;  // the lobby's SpinnerPanel
    Node* Spinner = nullptr;
    Vec2 spinnerOriginalPos, SpinnerRef;
    Node* Bg = nullptr;
    Node* closeBtn = nullptr;
    Node* _wheelTitleAndClose = nullptr;
    Node* TitleImg = nullptr;
    std::array<std::string, 2> Title = {"DAILY SPIN", "SPIN AGAIN"};
    Node* spinDailyText = nullptr;
    Node* spinWeelText = nullptr;
    Node* Texts = nullptr;
    Node* SpinBtn = nullptr;
    Node* CollectBtn = nullptr;
    Node* DoubleBtn = nullptr;
    Node* spinAmount = nullptr;
    Node* _winCoingObj = nullptr;
    std::vector<Vec2> _curvespinRef;
    std::vector<Vec3> _spinpath;

private:
    void CollectAndLoad();
    void ArmCollect(bool on);
    void ChooseCaption();
    Task CoinFlight();
    bool open_ = false;
    bool collectArmed_ = false;  // one stop pays one collection
    bool landed_ = false;        // the first coin of this stop has landed
    bool collected_ = false;     // this stop's prize has been collected
};

// Builds the wheel into the lobby's panel.
void BuildWheel(Node& spinnerPanel);

}  // namespace fh
