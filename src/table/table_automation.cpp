/*
 * Reads the live table into JSON for the automation protocol and lets that protocol switch
 * autoplay. The snapshot is put together from three singletons, PlayingScript, CardDistribution
 * and GS, while the hand records come from CardDistribution alone. Two command handlers answer
 * through the Automation they are given. Switching autoplay on stores the flag first and then
 * wakes whatever is already waiting at the table.
 */
#include "table/table_automation.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "core/gs.h"
#include "engine/hand.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "table/bid_selection.h"
#include "table/card_cell.h"
#include "table/card_distribution.h"
#include "table/playing_script.h"
#include "table/score_card.h"

namespace fh {

namespace {
using Json = nlohmann::ordered_json;

// Channels are clamped to 0..1 before scaling, so two digits are enough for each and nine chars
// hold the eight digits and the terminator. For example 0.5 gives 127.5, which lround takes to
// 128, written as 80.
std::string Hex(Color c) {
    auto byte = [](float v) { return int(std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * 255)); };
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return text;
}

// The card-back pictures on the nodes that are drawn (active, as are all above them), each once.
void CollectBacks(const Node& node, const std::set<std::string>& backs, std::set<std::string>& seen) {
    // Stops the walk for the whole subtree: a child may still have its own active flag set under a
    // parent that is switched off.
    if (!node.active) return;
    if (node.image() && node.image()->picture && backs.count(node.image()->picture.Name()))
        seen.insert(node.image()->picture.Name());
    for (const auto& child : node.Children()) CollectBacks(*child, backs, seen);
}

// Collects the names of the "CardBacks" pictures, then walks the tree for them. Both sets are
// sorted, so the answer is in name order wherever the nodes stand in the tree.
Json DrawnBacks(const Node& root) {
    std::set<std::string> backs, seen;
    for (const Picture& p : Runtime::Get().GetServices().resources->Pictures("CardBacks"))
        backs.insert(p.Name());
    CollectBacks(root, backs, seen);
    return Json(seen);
}

template <class Cards>
Json Names(const Cards& cards) {
    // Starting from an array makes an empty hand read as [] and not as null.
    Json names = Json::array();
    for (const CARD& c : cards) names.push_back(CardName(c));
    return names;
}
}  // namespace

Json TableSnapshot() {
    PlayingScript* table = PlayingScript::Inst;
    CardDistribution* cd = CardDistribution::Inst;
    GS* gs = GS::Inst;
    if (!table || !cd || !gs) return nullptr;
    // Guards the reads of cd->hand() below. Without a hand the seats' cards and the kitty are
    // empty arrays and the phase is "none".
    const bool hasHand = cd->HasHand();
    Json t;
    t["boot_amount"] = gs->_tableInfo.boot_amount;
    t["pot"] = table->pot;
    Json seats = Json::array();
    for (int seat = 0; seat < 4; ++seat) {
        Json s;
        // A seat past the end of the list, or one without a player, still gets its entry, with id
        // -1, an empty name and 0 chips. The array therefore keeps four entries and its index
        // stays the seat number.
        const PlayerRef info = std::size_t(seat) < gs->_playersUIInfo.size()
                                   ? gs->_playersUIInfo[std::size_t(seat)].info
                                   : nullptr;
        s["id"] = info ? info->id : -1;
        s["name"] = info ? info->username : "";
        s["chip"] = info ? info->chip : 0.0;
        s["cards"] = hasHand ? Names(cd->hand().player_cards(seat)) : Json::array();
        // The counters are the label texts as shown, so they are strings in the JSON and not
        // numbers.
        s["handCount"] = table->fourPlayers[std::size_t(seat)]->handCount->Text().text;
        s["BidHandCount"] = table->fourPlayers[std::size_t(seat)]->BidHandCount->Text().text;
        seats.push_back(s);
    }
    t["seats"] = seats;
    t["kitty"] = hasHand ? Names(cd->hand().kitty()) : Json::array();
    Json trick = Json::array();
    for (const CardCell* cell : cd->_DeckCARDCELLlist)
        trick.push_back(Json{{"card", CardName(cell->_card)}, {"seat", int(cell->_card._deckindex)}});
    t["trick"] = trick;
    t["Bidder_Turn"] = cd->Bidder_Turn;
    t["First_Turn"] = cd->First_Turn;
    t["bidRound"] = cd->bidRound;
    t["HighestBid"] = cd->HighestBid();
    t["HighestBidderId"] = cd->HighestBidderId();
    t["Joker"] = int(cd->Joker());
    t["contractBid"] = cd->contractBid();
    t["isMisere"] = cd->isMisere();
    t["isOpenMisere"] = cd->isOpenMisere();
    Json pass = Json::array();
    for (PlayerRend* rend : table->fourPlayers) pass.push_back(rend->passMsg->Text().text);
    t["passMsg"] = pass;
    t["isMyTurn"] = table->isMyTurn;
    // Stays empty when it is not the user's turn; otherwise it names the cards in UserCards whose
    // card_btn is set.
    Json playable = Json::array();
    if (table->isMyTurn)
        for (const CardCell* cell : cd->UserCards)
            if (cell->card_btn) playable.push_back(CardName(cell->_card));
    t["playable"] = playable;
    // Null means that no bid box exists, which a client can tell apart from a box with its offers.
    if (BidSelection* box = BidSelection::Inst)
        t["bidBox"] = Json{{"offered", box->Offered()}, {"misere", box->MisereAllowed()}};
    else
        t["bidBox"] = nullptr;
    Json sheet = Json::array();
    for (const PlayerScore& line : gs->RoundScore) sheet.push_back(line.score);
    t["RoundScore"] = sheet;
    t["PlayingRound"] = table->PlayingRound;
    t["isGameOver"] = table->isGameOver;
    t["winner"] = table->winner;
    // Beyond the documented keys: what a test needs to follow the flow.
    t["phase"] = hasHand ? std::string(ToString(cd->hand().phase())) : std::string("none");
    t["isPlaying"] = table->isPlaying;
    t["isCardThrown"] = cd->isCardThrown;
    t["selected"] = [&] {
        Json raised = Json::array();
        for (const CardCell* c : cd->SelectedCards) raised.push_back(CardName(c->_card));
        return raised;
    }();
    t["isThreeCardThrown"] = gs->_tableInfo._isThreeCardThrown;
    t["autoplay"] = TableAutoplay();
    // The look of the table: its felt and the backs it draws.
    t["feltColor"] = Hex(table->tableBG->Image().tint);
    // Searches the whole scene for card backs, or the table's own subtree when the runtime has no
    // scene.
    const Node* scene = Runtime::Get().Scene();
    t["cardBacks"] = DrawnBacks(scene ? *scene : *table);
    return t;
}

// Without a table this is an empty array, where TableSnapshot gives null.
Json TableHands() {
    if (CardDistribution* cd = CardDistribution::Inst) return cd->HandRecords();
    return Json::array();
}

// Off just clears the flag. On must also start what is already waiting: KickAutoplay for the hand,
// and a delayed close for a score card that stands between two hands.
void SetAutoplay(bool on) {
    TableAutoplay() = on;
    if (!on) return;
    if (CardDistribution* cd = CardDistribution::Inst) cd->KickAutoplay();
    ScoreCard* card = ScoreCard::Inst;
    PlayingScript* table = PlayingScript::Inst;
    // At the game's end the card stays open, because closing it here would take away the choice to
    // play again or leave.
    if (card && card->AfterHand() && table && !table->isGameOver)
        card->Invoke("autoplay", 1.0, [card] { card->OnButtonClick("close"); });
}

void AddTableCommands(AutomationGameHooks& hooks) {
    hooks.commands.emplace_back("hands", [](Automation& a, const Json&) {
        a.Answer(Json{{"hands", TableHands()}});
    });
    hooks.commands.emplace_back("autoplay", [](Automation& a, const Json& command) {
        // The key is tested first because operator[] on a const object needs it to exist. The type
        // test refuses 1 or "true" with a message, where get<bool> would throw.
        if (!command.contains("on") || !command["on"].is_boolean()) return a.Fail("autoplay needs \"on\"");
        SetAutoplay(command["on"].get<bool>());
        a.Answer();
    });
}

}  // namespace fh
