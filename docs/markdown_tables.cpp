/*
 * Reads pipe tables out of Markdown text and turns their cells into names and numbers.
 * ParseMarkdownTables goes through the lines once, remembers the latest heading and attaches it to
 * each table it finds. Cells keep their backticks there; HeadingNames and CellNumber take them off
 * through Unquoted when a caller wants the plain value.
 */
#include "markdown_tables.h"

#include <cstdlib>
#include <sstream>

namespace orv {

namespace {

std::string Trimmed(const std::string& text) {
  // The carriage return counts as blank, so text with Windows line ends parses alike.
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// "| a | b |" -> {"a", "b"}. Pipes inside backticks split too: the tables
// checked here hold none.
std::vector<std::string> Cells(const std::string& line) {
  std::string body = Trimmed(line);
  // The outer pipes go first; otherwise the leading one would produce an empty first cell.
  if (!body.empty() && body.front() == '|') body.erase(0, 1);
  if (!body.empty() && body.back() == '|') body.pop_back();
  std::vector<std::string> cells;
  std::istringstream in(body);
  for (std::string cell; std::getline(in, cell, '|');) cells.push_back(Trimmed(cell));
  return cells;
}

bool IsDelimiterRow(const std::string& line) {
  const std::string body = Trimmed(line);
  if (body.size() < 3 || body.front() != '|') return false;
  return body.find_first_not_of("|-: ") == std::string::npos;
}

}  // namespace

int MarkdownTable::Column(const std::string& name) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::vector<MarkdownTable> ParseMarkdownTables(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  std::vector<MarkdownTable> tables;
  std::string heading;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trimmed(lines[i]);
    if (!line.empty() && line.front() == '#') {
      heading = Trimmed(line.substr(line.find_first_not_of('#')));
      continue;
    }
    // A line starting with a pipe is a header only if a delimiter row follows, so the last line of
    // the text cannot be one.
    if (line.empty() || line.front() != '|' || i + 1 >= lines.size() ||
        !IsDelimiterRow(lines[i + 1])) {
      continue;
    }
    MarkdownTable table;
    table.heading = heading;
    table.line = static_cast<int>(i + 1);
    table.columns = Cells(line);
    // Starts past the header and delimiter rows; rfind at position 0 tests whether the line begins
    // with a pipe.
    for (i += 2; i < lines.size() && Trimmed(lines[i]).rfind('|', 0) == 0; ++i) {
      table.rows.push_back(Cells(lines[i]));
    }
    tables.push_back(table);
  }
  return tables;
}

std::vector<std::string> HeadingNames(const std::string& heading) {
  // Cuts a remark in parentheses: "`A`, `B` (old)" gives A and B. Without one, find returns npos
  // and the whole heading stays.
  const std::string names = heading.substr(0, heading.find(" ("));
  std::vector<std::string> result;
  size_t at = 0;
  while (at <= names.size()) {
    size_t comma = names.find(", ", at);
    // The last name ends at the end of the text; at then moves past it and the loop stops. An
    // empty heading gives one empty name.
    if (comma == std::string::npos) comma = names.size();
    result.push_back(Unquoted(Trimmed(names.substr(at, comma - at))));
    at = comma + 2;
  }
  return result;
}

std::string Unquoted(const std::string& cell) {
  if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
    return cell.substr(1, cell.size() - 2);
  return cell;
}

bool CellNumber(const std::string& cell, uint64_t* value) {
  const std::string text = Unquoted(cell);
  if (text.empty()) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // Sixteen digits cannot overflow 64 bits: the largest hex value is exactly the maximum, and the
  // largest decimal one is below 10^16.
  if (digits.empty() || digits.size() > 16) return false;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  // Checked beforehand because strtoull would accept signs and blanks and stop quietly at a stray
  // character. A bare "0x" fails here too, being taken as decimal.
  if (digits.find_first_not_of(allowed) != std::string::npos) return false;
  *value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  return true;
}

}  // namespace orv
