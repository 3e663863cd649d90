#pragma once
#include <string>
#include <vector>

#include "lobby/lobby_rules.h"
#include "platform/node.h"
#include "screens/popup.h"

namespace fh {

// The table list: public tables, each entered by paying its boot amount.
class VariationTable : public Popup {
public:
    static VariationTable* Inst;
    explicit VariationTable(std::vector<TableOffer> tables);

    // Creates the list from the configured tables (assets/lobby/tables.json) in `layer`.
    static VariationTable* Open(Node& layer);

    void OnBootAmountSelect(int tableIndex);
    // "close" and "moreStakes" (the stake screen); anything else does nothing.
    void OnCreateTable(const std::string& id);
    void onCloseScreen();

    std::vector<int> boots;
    std::vector<TableOffer> tables;
    Vec2 initPosRef;  // off screen, where the panel came from
    Node* _rect = nullptr;

private:
    void BuildTile(Node& grid, int index, Vec2 at);
};

}  // namespace fh
