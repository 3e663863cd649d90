#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"
#include "screens/popup.h"

namespace fh {

// The progress sequence of the achievements ladder as plain steps on a clock of its own, so that
// however many steps fall within one frame all run in it. Each counted win adds its band's factor
// to the value; the win onto a band's target lights that band.
class LadderProgress {
public:
    LadderProgress(std::vector<Level> bands, int wins);

    // Runs every step due by `seconds` after the start; false once the sequence has ended.
    bool RunUntil(double seconds);
    bool Done() const { return done_; }

    int level = 0;       // wins counted so far
    int levelIndex = 0;  // the band being counted in
    float value = 0;     // the slider's value, kept within 0 and the last band's target
    std::vector<bool> highlighted;
    double Due() const { return due_; }  // when the next step runs

private:
    std::vector<Level> bands_;
    int wins_;
    double due_ = 0.5;
    double stepWait_ = 0.1;
    bool done_ = false;
};

// The achievements screen: the ten level bands as a ladder with their chip rewards, a slider that
// counts the user's wins up when it opens, and a glow on every band reached. It changes no data.
class AchivementUI : public Popup {
public:
    static AchivementUI* Inst;
    static AchivementUI* Open(Node& layer);
    // The band's badge as the lobby draws it; bound by the composition (unset: a plain disc).
    static std::function<Picture(int band)> badge;

    AchivementUI();

    void OnBtnClick(const std::string& id);
    void CloseClick();
    void HomeActionGame(const std::string& sceneName);
    void Close();

    std::vector<Node*> _nameTxt, bonusTxt, _achiveAnimator;
    Node* _slider = nullptr;
    Node* popup = nullptr;
    Node* closeBtn = nullptr;
    const LadderProgress& Progress() const { return progress_; }

private:
    void Step();
    void Show();

    LadderProgress progress_;
    Node* fill_ = nullptr;
    std::vector<float> rowValues_;  // the slider's value at each band's target, for the drawn fill
    double startedAt_ = 0;
    bool running_ = true;
};

}  // namespace fh
