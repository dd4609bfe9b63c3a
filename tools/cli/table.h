// Rows of cells printed as a table on standard output, for `paragon fleet` and `paragon ports`.
#pragma once

#include <string>
#include <vector>

namespace paragon::cli {

// Rows of cells in columns as wide as their widest cell.
void PrintTable(const std::vector<std::vector<std::string>>& rows);

}  // namespace paragon::cli
