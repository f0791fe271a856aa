#pragma once
// The picture options both tools share (--plot, --html, --from, --to) and the writing of
// the pictures they ask for.

#include "arguments.h"
#include "atomic_file.h"
#include "svg_plot.h"

#include <optional>
#include <string>

struct Picture_options {
  std::string svg;   // --plot FILE.svg
  std::string html;  // --html FILE.html
  Time_window window;
  bool any() const { return !svg.empty() || !html.empty(); }
};

// Consumes one picture option into options; false for other arguments. Throws Usage_error
// for a bad value, and check_window() for --from after --to.
bool take_picture_option(Arguments& args, Picture_options& options);
void check_window(const Picture_options& options);

// The asked-for picture files, opened before the work so that a bad name fails early.
struct Picture_files {
  std::optional<Atomic_file> svg;
  std::optional<Atomic_file> html;
  explicit Picture_files(const Picture_options& options);
  // Writes the pictures, cut to the window of the options; commit them with commit_all.
  void write(const Plot_input& input);

 private:
  Time_window window_;
};

// The usage lines of the options above.
extern const char* const kPictureUsage;
