/*
 * Prints rows as aligned columns in two passes: the first measures the columns, the second pads
 * and prints.
 */
#include "cli/table.h"

#include <algorithm>
#include <cstdio>

namespace paragon::cli {

void PrintTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Two blanks part the columns: a cell of 4 in a column 6 wide gets 4; a row's last cell gets
      // none.
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace paragon::cli
