#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/table_record.h"
#include "platform/node.h"
#include "platform/task.h"
#include "table/player_rend.h"

namespace fh {

class CardDistribution;
class RoundHistory;

// The table scene's controller: the seats, the entry fee, the counters the engine updates, the
// header buttons and the scoring of a finished hand.
class PlayingScript : public Node {
public:
    static PlayingScript* Inst;
    PlayingScript();
    ~PlayingScript() override;

    // Builds the table and runs the start sequence; called once the controller is in the scene.
    void Start();

    // --- scene references
    Node* tableBG = nullptr;
    Node* PlayingPrefebParent = nullptr;  // the popup layer
    std::array<PlayerRend*, 4> fourPlayers{};
    Node* GameTimerLabel = nullptr;  // the banner shown while the fee is collected
    Node* GameTimerText = nullptr;
    Node* BootAmountText = nullptr;
    Node* DackCard = nullptr;  // the deck pile
    Node* WestDeck = nullptr;  // the pile put-away cards go to
    Node* usScreenPoints = nullptr;
    Node* themScreenPoints = nullptr;
    Node* contractText = nullptr;
    Node* scoreViewButton = nullptr;
    Node* header = nullptr;
    Node* turnHint = nullptr;
    Node* chipLayer = nullptr;  // the entry fee's chips in flight
    CardDistribution* engine = nullptr;
    RoundHistory* history = nullptr;

    Vec2 _collectRef;  // where the chips gather

    // --- state
    int PlayingRound = 0;
    bool isMyTurn = false;
    bool isPlaying = true;
    bool isGameOver = false;
    bool winnerDeclared = false;  // the payout and statistics of this game are done
    std::array<TablePlayerInfo, 4> PlayersData{};
    int usPoints = 0, themPoints = 0, usFinalPoint = 0, themFinalPoint = 0, winner = -1;
    double pot = 0;  // what BootAmountText shows once the fee is in
    std::vector<Node*> CoinsList;

    // --- operations
    // A trick collected for `seat`: its count and its side's count against the contract, as the
    // rules engine counts them.
    void UpdatePlayerHandCount(int seat);
    void OnHeaderButtonClick(const std::string& id);
    void DeclareResult();
    // Shows the contract (or nothing) in the score panel.
    void ShowContract();
    void RefreshSeats();
    void SetMyTurn(bool on);
    // The table as it would be taken up again: seats, sheet, first bidder, fee.
    TableRecord TableRecordNow() const;

    // Counter displays: each text sits in a pill that is shown or hidden with it.
    static void ShowCounter(Node* counterText, bool on);

private:
    void BuildTable();
    void BuildHeader();
    void CollectBootAmount();
    // An unfinished table of an earlier run: its sheet and pot are back, and the next hand is dealt.
    void ResumeFrom(const TableRecord& record);
    void GatherChips();
    void StartFirstDeal();
    Task ShareTable();
};

}  // namespace fh
