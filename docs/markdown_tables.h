// The pipe tables of a markdown document, each with the heading it stands
// under, so that a test can hold a document's tables against the code.
// Test support; platform-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct MarkdownTable {
  std::string heading;  // the nearest heading above, without its '#'s
  int line = 0;         // 1-based line of the table's header row
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // as many cells as columns

  // The column's index, -1 when the table has none of that name.
  int Column(const std::string& name) const;
};

// Every table of `text`, in document order. A table is a header row, a
// delimiter row (|---|...) and the rows up to the first line that does not
// start with '|'. Cells are trimmed; a row with another number of cells than
// the header is kept as it is, for the test to report.
std::vector<MarkdownTable> ParseMarkdownTables(const std::string& text);

// The names a heading lays out: the part before " (" split at ", ", each
// without its backticks. "`A`, `B` (4 bytes)" gives {"A", "B"}.
std::vector<std::string> HeadingNames(const std::string& heading);

// A cell without the backticks around it.
std::string Unquoted(const std::string& cell);

// A decimal or 0x-hexadecimal number that is the whole cell (backticks
// allowed around it); false for anything else.
bool CellNumber(const std::string& cell, uint64_t* value);

}  // namespace orv
