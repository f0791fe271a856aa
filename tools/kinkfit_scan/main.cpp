// kinkfit_scan: walls and corners of every scan of a laser log, as CSV.

#include "arguments.h"
#include "atomic_file.h"
#include "input_error.h"
#include "laser_log.h"
#include "output_paths.h"
#include "scan_plot.h"
#include "scan_walls.h"
#include "text_reader.h"
#include "tool_main.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: kinkfit_scan [options] LOG\n"
    "  reads laser scans (CARMEN FLASER/ROBOTLASER1 lines, or CSV lines\n"
    "  time,angle_min,angle_increment,range_max,r0,r1,...) and writes their walls and\n"
    "  corners as CSV scan,kind,x1,y1,x2,y2,inliers,rms in the sensor frame (m, x forward,\n"
    "  y left): kind segment gives the end points, kind corner the point (x1,y1) and its\n"
    "  angle in degrees (x2)\n"
    "  -o FILE            write the rows to FILE instead of stdout\n"
    "  --plot DIR         write DIR/scan_NNNNN.svg for every scan (DIR is created)\n"
    "  --set NAME=VALUE   set a front-end setting (see README); repeatable\n";

// Empty strings carry meaning: no output means stdout, no plot means no drawings, and an empty
// input tells parse that no log has been named yet.
struct Options {
  std::string input;
  std::string output;
  std::string plot;
  Sscan_walls_params params;
};

// Options and the log name may come in any order. A lone "-" isn't taken as an option and becomes
// the input name.
Options parse(int argc, char** argv) {
  Options options;
  Arguments args(argc, argv, 1);
  while (!args.done()) {
    const std::string arg = args.take();
    if (arg == "-o") {
      options.output = args.value_of(arg);
    } else if (arg == "--plot") {
      options.plot = args.value_of(arg);
    } else if (arg == "--set") {
      const std::string setting = args.value_of(arg);
      const std::size_t eq = setting.find('=');
      double value = 0.0;
      if (eq == std::string::npos || !parse_double(setting.substr(eq + 1), value))
        throw Usage_error("--set needs NAME=NUMBER, got " + quoted_excerpt(setting));
      // Settings change params one at a time; the values as a whole are judged later, when run
      // constructs the Cscan_walls.
      if (!set_scan_walls_param(options.params, setting.substr(0, eq), value))
        throw Usage_error("--set: unknown setting or not a whole number: " +
                          quoted_excerpt(setting));
    } else if (arg == "-h" || arg == "--help") {
      throw Usage_error("");
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw Usage_error("unknown option " + quoted_excerpt(arg));
    } else if (options.input.empty()) {
      options.input = arg;
    } else {
      throw Usage_error("more than one input file");
    }
  }
  if (options.input.empty()) throw Usage_error("no laser log given");
  return options;
}

// Both kinds share the eight header columns. A corner puts its angle in x2 and leaves y2 empty,
// hence the double comma: "3,corner,1.2000,0.5000,90.00,,12,0.00400". Dropping it would shift
// inliers and rms by one column.
void write_rows(std::ostream& out, std::size_t scan, const Sscan_walls& walls) {
  char row[256];
  for (const Swall_segment& s : walls.segments) {
    std::snprintf(row, sizeof row, "%zu,segment,%.4f,%.4f,%.4f,%.4f,%d,%.5f\n", scan, s.x1, s.y1,
                  s.x2, s.y2, s.inliers, s.rms);
    out << row;
  }
  for (const Swall_corner& c : walls.corners) {
    std::snprintf(row, sizeof row, "%zu,corner,%.4f,%.4f,%.2f,,%d,%.5f\n", scan, c.x, c.y,
                  c.angle_deg, c.inliers, c.rms);
    out << row;
  }
}

int run(const Options& options) {
  // Built before any file is touched, so that rejected settings end as a usage error at once. The
  // pointer lets the object be created inside the try block and outlive it.
  std::unique_ptr<Cscan_walls> front;
  try {
    front = std::make_unique<Cscan_walls>(options.params);
  } catch (const std::invalid_argument& e) {
    throw Usage_error(e.what());
  }
  // Has to run before the output is opened, so that a refused combination of paths stops the
  // program first.
  check_output_paths({options.output}, {options.input});
  // Opened before the work, so that a bad output name costs nothing.
  std::optional<Atomic_file> file;
  if (!options.output.empty()) file.emplace(options.output);
  const std::vector<Laser_scan> scans = read_laser_log(options.input);

  std::ostream& out = file ? file->stream() : std::cout;
  if (!options.plot.empty()) {
    // With the error_code overload a failure comes back in ec and can be reported with the
    // folder's name. A folder that already exists is not an error.
    std::error_code ec;
    std::filesystem::create_directories(options.plot, ec);
    if (ec) throw Input_error(options.plot, 0, "cannot create the folder: " + ec.message());
  }

  out << "scan,kind,x1,y1,x2,y2,inliers,rms\n";
  // The scan column and the plot names use this index, which starts at 0 and counts scans, not log
  // lines. The plot title adds the log line to lead back to the source.
  for (std::size_t i = 0; i < scans.size(); ++i) {
    const Laser_scan& s = scans[i];
    // The rows and the plot are both written before the next extract call, since front is reused
    // for every scan.
    const Sscan_walls& walls =
        front->extract(s.ranges, s.angle_min, s.angle_increment, s.range_max);
    write_rows(out, i, walls);
    if (!options.plot.empty()) {
      char name[32];
      // Five digits keep the names in scan order when sorted, up to 99999: scan 7 becomes
      // scan_00007.svg. Even a 20-digit index needs 29 characters plus the terminator, which fits
      // name.
      std::snprintf(name, sizeof name, "scan_%05zu.svg", i);
      Atomic_file plot((std::filesystem::path(options.plot) / name).string());
      write_scan_svg(plot.stream(), front->points(), walls,
                     "scan " + std::to_string(i) + " (line " + std::to_string(s.line) + ")");
      // Each plot is committed on its own, so plots finished before a later failure have already
      // been committed, while the row file waits for the last scan.
      plot.commit();
    }
  }
  // Reached only after every scan went through; an exception on the way skips it. Rows sent to
  // stdout need no commit.
  if (file) file->commit();
  return 0;
}

}  // namespace

// parse is called inside the lambda so that its Usage_error is thrown within run_tool, just like
// the errors from run.
int main(int argc, char** argv) {
  return run_tool("kinkfit_scan", kUsage, [&] { return run(parse(argc, argv)); });
}
