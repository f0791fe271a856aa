/*
 * Lays out tracker metrics as a fixed-width text table. print_table finds the name width, writes
 * the header, then passes each row through figures_of, which flattens a summary to twelve doubles,
 * and print_line, which formats them. The order of those doubles is shared: figures_of, the header
 * text and the format string have to change together.
 */
#include "table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>

namespace {

// MOTA MOTP IDF1 IDP IDR FP FN IDSW frag MT ML GOSPA, in column order.
constexpr std::size_t kColumns = 12;
using Figures = std::array<double, kColumns>;

Figures figures_of(const metrics::MotSummary& s) {
  const auto count = [](std::size_t n) { return static_cast<double>(n); };
  return {s.mota,
          s.motp,
          s.idf1,
          s.idp,
          s.idr,
          count(s.num_false_positives),
          count(s.num_misses),
          count(s.num_switches),
          count(s.num_fragmentations),
          count(s.mostly_tracked),
          count(s.mostly_lost),
          s.gospa_mean};
}

// The name column widens to the longest name, so the figures stay in their columns.
void print_line(std::ostream& out, int name_width, const std::string& name, const Figures& f) {
  char figures[256];
  std::snprintf(figures, sizeof figures,
                " %6.3f %6.3f %6.3f %6.3f %6.3f %7.0f %7.0f %5.0f %5.0f %4.0f %4.0f %6.3f\n", f[0],
                f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]);
  out << name
      << std::string(
             name.size() < static_cast<std::size_t>(name_width) ? name_width - name.size() : 0, ' ')
      << figures;
}

}  // namespace

void print_table(std::ostream& out, const std::vector<Table_row>& rows, bool with_mean) {
  constexpr int kMinNameWidth = 12;
  int width = kMinNameWidth;
  for (const Table_row& row : rows) width = std::max(width, static_cast<int>(row.name.size()));
  const std::string header = "sequence";
  // width starts at 12 and "sequence" has 8 letters, so this unsigned subtraction cannot wrap.
  out << header << std::string(static_cast<std::size_t>(width) - header.size(), ' ')
      << "   MOTA   MOTP   IDF1    IDP    IDR      FP      FN  IDSW  frag   MT   ML  GOSPA\n";
  Figures sum{};
  for (const Table_row& row : rows) {
    const Figures f = figures_of(row.summary);
    print_line(out, width, row.name, f);
    for (std::size_t i = 0; i < kColumns; ++i) sum[i] += f[i];
  }
  // No rows means no mean, which avoids dividing by zero. Rows weigh the same whatever their
  // sequence length, counts included: 10 and 20 false positives show as 15.
  if (with_mean && !rows.empty()) {
    for (double& v : sum) v /= static_cast<double>(rows.size());
    print_line(out, width, "mean", sum);
  }
}
