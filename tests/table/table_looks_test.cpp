// Outside data on the table keeps to its boxes: the contract line names a robot of any length.
#include <gtest/gtest.h>

#include "screens/fit_text.h"
#include "table/card_distribution.h"
#include "table/playing_script.h"
#include "table/table_fixture.h"

namespace fh::test {

TEST_F(TableTest, TheContractLineFitsTheScoreBoardWhateverTheContractorsName) {
    SeatTable();
    ASSERT_TRUE(AdvanceUntil([&] { return Engine().HasHand(); }, 10));
    Gs()._playersUIInfo[1].info->username = "Bartholomew Featherstonehaugh-Cholmondeley";
    Engine().HighestBid = 5;
    Engine().HighestBidderId = 1;
    Table().ShowContract();
    Node& line = *Table().contractText;
    EXPECT_FALSE(line.Text().wrap);  // one line, inside the board
    EXPECT_LE(TextWidth(line.Text()), line.size.x);
    EXPECT_EQ(line.Text().text.rfind("Contract 7", 0), 0u) << line.Text().text;
}

}  // namespace fh::test
