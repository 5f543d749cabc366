#include "text_table.h"

#include <gtest/gtest.h>

TEST(TextTable, PadsColumnsToWidestCell) {
  TextTable table({"slot", "name", "x"});
  table.AddRow({"0", "GROUPQUICK200", "1"});
  table.AddRow({"12", "A"});  // a short row gets empty cells
  EXPECT_EQ(table.Render(),
            "slot  name           x\n"
            "0     GROUPQUICK200  1\n"
            "12    A\n");
  EXPECT_EQ(table.RowCount(), 2u);
}
