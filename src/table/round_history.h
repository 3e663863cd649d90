#pragma once
#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/card.h"
#include "platform/geometry.h"
#include "platform/node.h"
#include "screens/popup.h"

namespace fh {

// One trick page: the cards laid out where the seats played them.
class HistoryRendScript : public Node {
public:
    struct Anchor {
        Vec2 position;
        float rotation = 0;
        float scale = 1;
    };
    static const std::array<Anchor, 4> fourCardThrowRef;
    static const std::array<Anchor, 4> allMainContianer;  // per seat count - 3

    HistoryRendScript(int trickNumber, int seatCount = 4);
    Node* cardContainer = nullptr;
    Node* caption = nullptr;
    // Each card's _deckindex is the seat that played it; `winner` is the trick's winning seat.
    void SetCards(std::span<const CARD> cards, int winner = -1);
};

// The tricks of the hand in play, one page per trick, paged by swipes and buttons. It lives as long as
// the table and is opened and closed again and again.
class RoundHistory : public Popup {
public:
    static RoundHistory* Inst;
    RoundHistory();

    Node* _rect = nullptr;
    Node* scrollView = nullptr;
    Node* rendContainer = nullptr;
    Node* roundText = nullptr;
    Node* pageCountText = nullptr;
    Node* trickWord = nullptr;  // "Trick", before the page number
    Node* emptyText = nullptr;
    float sb = 0;  // the strip's position, 0..1
    float noOfPage = -1;
    float page = 0;
    float lastPage = 0;
    float value = 0;
    Vec2 firstPos, secondPos, resultPos;
    std::vector<HistoryRendScript*> roundRendList;

    // One mapping from a page to the strip's position everywhere: 0 while there is at most one page.
    static float StripValue(float page, float noOfPage) { return noOfPage > 0 ? page / noOfPage : 0.f; }

    void OpenPopup();
    // Slides the panel away; nothing when it is not open or already closing.
    void Close();
    void OnBtnClick(const std::string& id);
    // A finished trick, in play order: becomes the next page.
    void addRoundCard(std::span<const CARD> trick, int winner = -1);
    void Reset();

private:
    void OnPointer(bool down, Vec2 screen);
    void MoveStrip(float to);
    void SetStrip(float v);
    void ShowPageNumber();
    void OnEnd() override;  // hides: the history stays for the next opening
    bool pressed_ = false;
};

}  // namespace fh
