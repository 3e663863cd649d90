#include "table/table_links.h"

namespace fh {

TableLinks& TableLinks::Get() {
    static TableLinks links;
    return links;
}

std::vector<int> LevelWinTargets() {
    if (auto targets = TableLinks::Get().levelTargets) return targets();
    // The bands as the level system ships them, until it binds its own table.
    return {5, 10, 20, 50, 80, 120, 150, 200, 450, 1000};
}

}  // namespace fh
