// Outside data on the table keeps to its boxes: the contract line names a robot of any length.
#include <gtest/gtest.h>

#include "screens/fit_text.h"
#include "table/card_distribution.h"
#include "table/playing_script.h"
#include "table/table_automation.h"
#include "table/table_fixture.h"

namespace fh::test {

TEST_F(TableTest, TheContractLineFitsTheScoreBoardWhateverTheContractorsName) {
    SeatTable();
    SetAutoplay(true);  // an auction played out to its contract
    ASSERT_TRUE(AdvanceUntil([&] { return Engine().HasHand() && Engine().hand().phase() != Phase::Auction; },
                             200, 0.1));
    ASSERT_NE(Engine().hand().phase(), Phase::Redeal) << "this seed's first deal is passed out";
    const int contractor = Engine().HighestBidderId();
    Gs()._playersUIInfo[std::size_t(contractor)].info->username =
        "Bartholomew Featherstonehaugh-Cholmondeley";
    Table().ShowContract();
    Node& line = *Table().contractText;
    EXPECT_FALSE(line.Text().wrap);  // one line, inside the board
    EXPECT_LE(TextWidth(line.Text()), line.size.x);
    EXPECT_EQ(line.Text().text.rfind("Contract ", 0), 0u) << line.Text().text;
}

}  // namespace fh::test
