// A table of text for people: a header row and rows of cells, printed with
// every column padded to its widest cell. Platform-free.
#pragma once

#include <string>
#include <vector>

namespace orv {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> header);

  void AddRow(std::vector<std::string> cells);
  size_t RowCount() const { return rows_.size(); }
  // Header, then the rows; two blanks between columns, no trailing blanks.
  // Widths count UTF-8 characters.
  std::string Render() const;

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace orv
