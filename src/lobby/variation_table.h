#pragma once
#include <string>
#include <vector>

#include "lobby/lobby_rules.h"
#include "platform/node.h"

namespace fh {

// The table list: public tables, each entered by paying its boot amount.
class VariationTable : public Node {
public:
    static VariationTable* Inst;
    explicit VariationTable(std::vector<TableOffer> tables);
    ~VariationTable() override;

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
    Node* _blurBG = nullptr;

private:
    void BuildTile(Node& grid, int index, Vec2 at);
    bool closing_ = false;
};

}  // namespace fh
