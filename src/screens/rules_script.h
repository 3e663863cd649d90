#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/bid.h"
#include "engine/card.h"
#include "platform/geometry.h"
#include "screens/popup.h"

namespace fh {

// The rules: a strip of six pages paged by swipes or the arrows, with a row of dots. While the
// opening runs, paging is locked. "play" starts a quick-play table when opened in the lobby.
class RulesScript : public Popup {
public:
    static RulesScript* Inst;  // the one created last, until it is removed
    static RulesScript* Open(Node& layer);

    RulesScript();

    void OnHelpBtnClick(const std::string& id);
    void onCloseScreen();
    int Page() const { return int(page); }

    // Bound by the systems that own them; each is tested for presence.
    static std::function<void()> playNow;             // the lobby's quick play, while the lobby is open
    static std::function<void()> showInterstitialAd;  // advertising; unbound: no advertisement
    static std::function<const char*(CardType)> suitSymbol;  // the one table of suit symbols

    static constexpr float kSwipe = 150;  // logical units a swipe must pass to turn the page
    static constexpr float kPageWidth = 960;

    Node* rendContainer = nullptr;
    Node* _rect = nullptr;
    Node* pagesArea = nullptr;  // "pages": takes the swipes
    float sb = 0;               // the strip's position, 0..1: page p shows at p / noOfPage
    std::vector<Node*> Rounds;
    Color roundClr[2] = {Color{1, 1, 1, 0.35f}, look::kGold};
    Node* closeBtn = nullptr;
    float noOfPage = 5;
    float page = 0;
    float lastPage = 0, value = 0;
    Vec2 firstPos, secondPos, resultPos;
    bool isANim = true;

private:
    void BuildPages();
    void MoveStrip();
    void ShowStrip();
    void ColourDots();
    bool downSeen_ = false;  // a touch-down came while paging was unlocked
};

// The words of the pages with the suit letters {S} {F} {L} {K} replaced by their symbols, and
// "{P26}" by the value of bid 26 (any bid index) at this table.
std::string WithSuitSymbols(std::string text, const std::function<const char*(CardType)>& symbol);
std::string WithContractValues(std::string text, const std::array<int, kBidCount>& points);

}  // namespace fh
