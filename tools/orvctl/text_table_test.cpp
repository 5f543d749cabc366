#include "text_table.h"

#include <gtest/gtest.h>

namespace orv {

TEST(TextTable, PadsColumnsToWidestCell) {
  TextTable table({"slot", "name", "x"});
  table.AddRow({"0", "GROUPQUICK200", "1"});
  table.AddRow({"12", "A"});  // a short row gets empty cells
  table.AddRow({"\xc3\xbc\xe6\x97\xa5", "b"});  // two characters in five bytes
  EXPECT_EQ(table.Render(),
            "slot  name           x\n"
            "0     GROUPQUICK200  1\n"
            "12    A\n"
            "\xc3\xbc\xe6\x97\xa5    b\n");
  EXPECT_EQ(table.RowCount(), 3u);
}

}  // namespace orv
