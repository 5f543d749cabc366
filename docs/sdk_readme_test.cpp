// Holds the tables of the SDK's README (sdk/README.md.in, configured) that
// repeat a fact of the public header against the header (configured from
// include/orvlumenclient.h.in) and the code: the blocking table (every
// operation of both interfaces has its row; its commands and its wait stand
// in the operation's comment in the header and are the command table's) and
// the error table (every code the header names, with the same number).
// Platform-free: both files are read as text.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "markdown_tables.h"
#include "message/command_table.h"

namespace orv {

namespace {

std::string ReadText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string& Header() {
  static const std::string text = ReadText(ORV_PUBLIC_HEADER);
  return text;
}

const std::vector<MarkdownTable>& ReadmeTables() {
  static const std::vector<MarkdownTable> tables = ParseMarkdownTables(ReadText(ORV_SDK_README));
  return tables;
}

// The README's table with these columns; null when it has none.
const MarkdownTable* TableWith(const std::vector<std::string>& columns) {
  for (const MarkdownTable& table : ReadmeTables()) {
    if (table.columns == columns) return &table;
  }
  return nullptr;
}

// The body of `class <name> {` in the header's C++ view, up to its "};".
std::string ClassBody(const std::string& name) {
  const std::string open = "class " + name + " {";
  const size_t start = Header().find(open);
  if (start == std::string::npos) return "";
  const size_t end = Header().find("\n};", start);
  return Header().substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The operations a class declares, in slot order.
std::vector<std::string> Operations(const std::string& body) {
  std::vector<std::string> names;
  const std::regex declaration(R"(virtual int ORV_THISCALL (\w+)\()");
  for (std::sregex_iterator it(body.begin(), body.end(), declaration), end; it != end; ++it)
    names.push_back((*it)[1]);
  return names;
}

// The comment of an operation: what stands between the declaration before
// it and its own, as one line (the comment's line breaks, leading '*'s and
// runs of blanks each one blank). Empty when the class does not declare it.
std::string OperationComment(const std::string& body, const std::string& operation) {
  const size_t at = body.find("ORV_THISCALL " + operation + "(");
  if (at == std::string::npos) return "";
  const size_t previous = body.rfind("= 0;", at);
  const size_t from = previous == std::string::npos ? 0 : previous;
  const std::string text = body.substr(from, at - from);
  return std::regex_replace(std::regex_replace(text, std::regex(R"(\n\s*\*(?!/))"), " "),
                            std::regex(R"(\s+)"), " ");
}

std::vector<std::string> CommandsOf(const std::string& cell) {
  std::vector<std::string> commands;
  const std::regex number(R"(0x[0-9a-fA-F]+)");
  for (std::sregex_iterator it(cell.begin(), cell.end(), number), end; it != end; ++it)
    commands.push_back((*it)[0]);
  return commands;
}

bool ContainsWord(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("(^|[^0-9A-Za-z_])" + word + "([^0-9A-Za-z_]|$)"));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(SdkReadmeTest, TheBlockingTableIsTheHeadersAndTheCommandTables) {
  const MarkdownTable* table = TableWith({"Operation", "Command", "Answer awaited up to"});
  ASSERT_NE(table, nullptr) << "the README has no blocking table";
  std::set<std::string> rows;
  for (const std::vector<std::string>& row : table->rows) {
    ASSERT_EQ(row.size(), 3u) << "line " << table->line;
    const std::string operation = Unquoted(row[0]);
    SCOPED_TRACE(operation);
    rows.insert(operation);
    const size_t colons = operation.find("::");
    ASSERT_NE(colons, std::string::npos);
    const std::string body = ClassBody(operation.substr(0, colons));
    const std::string comment = OperationComment(body, operation.substr(colons + 2));
    ASSERT_FALSE(comment.empty()) << "the header declares no such operation";

    const std::vector<std::string> commands = CommandsOf(row[1]);
    const std::string wait = row[2];
    for (const std::string& command : commands) {
      EXPECT_NE(comment.find(command), std::string::npos) << "the header's comment: " << comment;
      uint32_t timeout = 0;
      EXPECT_TRUE(ForCommand(std::stoul(command, nullptr, 16), [&](auto traits) {
        timeout = decltype(traits)::kAnswerTimeoutMs;
      })) << command << " is no command of the command table";
      if (wait == "not awaited") {
        EXPECT_EQ(timeout, kNotAwaited) << command;
      } else if (wait == "`timeout`") {
        EXPECT_EQ(timeout, kCallerTimeout) << command;
      } else {
        EXPECT_EQ(std::to_string(timeout) + " ms", wait.substr(0, wait.find(" ms") + 3))
            << command;
      }
    }
    if (commands.empty()) {
      // No request: the header's comment names no command either.
      EXPECT_EQ(wait, "not awaited");
      EXPECT_TRUE(CommandsOf(comment).empty()) << comment;
    } else if (wait == "not awaited") {
      const std::string lower = Lower(comment);
      EXPECT_TRUE(lower.find("not awaited") != std::string::npos ||
                  lower.find("no answer") != std::string::npos ||
                  lower.find("as soon as it went out") != std::string::npos)
          << "the header's comment does not say the answer is not awaited: " << comment;
    } else {
      const std::string figure = wait.substr(0, wait.find(" each"));
      EXPECT_NE(comment.find(figure), std::string::npos)
          << "the header's comment does not give " << figure << ": " << comment;
    }
  }
  // Every operation of both interfaces has its row.
  for (const char* name : {"IOrvStateClient", "IOrvWebStateClient"}) {
    const std::vector<std::string> operations = Operations(ClassBody(name));
    EXPECT_FALSE(operations.empty()) << name;
    for (const std::string& operation : operations) {
      EXPECT_EQ(rows.count(std::string(name) + "::" + operation), 1u)
          << name << "::" << operation << " has no row";
    }
  }
}

TEST(SdkReadmeTest, TheErrorTableIsTheHeaders) {
  const MarkdownTable* table = TableWith({"Code", "Name", "When"});
  ASSERT_NE(table, nullptr) << "the README has no error table";
  std::map<std::string, std::string> readme;  // name -> code
  for (const std::vector<std::string>& row : table->rows) {
    ASSERT_EQ(row.size(), 3u) << "line " << table->line;
    uint64_t code = 0;
    EXPECT_TRUE(CellNumber(row[0], &code)) << row[0];
    readme[Unquoted(row[1])] = row[0];
  }
  // The names the header gives, each on a line of its table with its number.
  std::set<std::string> named;
  const std::regex error_name(R"(ERROR_[A-Z_]+)");
  const std::string& header = Header();
  for (std::sregex_iterator it(header.begin(), header.end(), error_name), end; it != end; ++it)
    named.insert((*it)[0]);
  // Success (0) is said in the README's words, not in its table.
  named.erase("ERROR_SUCCESS");
  if (named.empty()) GTEST_SKIP() << "the header names no error code yet";
  for (const std::string& name : named) {
    EXPECT_EQ(readme.count(name), 1u) << name << " is in the header, not in the README's table";
  }
  std::istringstream lines(header);
  std::map<std::string, bool> found;
  for (std::string line; std::getline(lines, line);) {
    for (const auto& entry : readme) {
      if (ContainsWord(line, entry.first) && ContainsWord(line, entry.second))
        found[entry.first] = true;
    }
  }
  for (const auto& entry : readme) {
    EXPECT_TRUE(found[entry.first]) << "no line of the header gives " << entry.first << " as "
                                    << entry.second;
  }
}

}  // namespace

}  // namespace orv
