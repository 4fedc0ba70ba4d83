// The engine's game paths against the case table the page's tests use too,
// so the page and the engine normalise and compare names alike.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/game_path.h"

namespace {

std::string unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size()) {
      const char c = field[++i];
      out.push_back(c == 't' ? '\t' : c == '0' ? '\0' : c);
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<std::vector<std::string>> readTable() {
  std::ifstream in(std::string(KESTRUM_TEST_DATA_DIR) + "/game_paths.tsv");
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(unescape(field));
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

}  // namespace

TEST(GamePathTable, EngineAgreesWithThePage) {
  const auto rows = readTable();
  ASSERT_GE(rows.size(), 10u);
  for (const auto& row : rows) {
    ASSERT_GE(row.size(), 3u);
    const std::string& input = row[0];
    if (row[1] == "error") {
      try {
        kestrum::normalizeGamePath(input);
        ADD_FAILURE() << "accepted: " << input;
      } catch (const kestrum::InvalidGamePathError& error) {
        // what() is a C string: a message quoting a NUL ends there.
        EXPECT_EQ(std::string(error.what()), row[2].substr(0, row[2].find('\0'))) << input;
      }
    } else {
      ASSERT_EQ(row.size(), 4u) << input;
      EXPECT_EQ(kestrum::normalizeGamePath(input), row[2]) << input;
      EXPECT_EQ(kestrum::gamePathKey(input), row[3]) << input;
    }
  }
}
