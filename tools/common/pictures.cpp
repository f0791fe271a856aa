/*
 * Takes the picture options from the command line to the written files. take_picture_option
 * consumes at most one option per call, and check_window has to wait until all are read, because
 * --from and --to may come in either order. Picture_files then opens the requested files, and
 * write draws the same windowed input into each; an empty file name leaves its optional unset and
 * skips that picture.
 */
#include "pictures.h"

#include "html_replay.h"

#include <cmath>
#include <sstream>

const char* const kPictureUsage =
    "  --plot FILE.svg    picture of the run: detections, tracks (colour and label per id),\n"
    "                     ground truth as a pale band; axes in metres\n"
    "  --html FILE.html   replay page with a time slider and play/pause, one file that opens\n"
    "                     offline in any browser (FILE.html#t=SECONDS opens at that time)\n"
    "  --from T, --to T   draw only the scans with T_from <= time <= T_to (seconds)\n";

bool take_picture_option(Arguments& args, Picture_options& options) {
  if (args.done()) return false;
  // The argument is taken only once it is recognised, so after a false return the caller can still
  // parse it.
  const std::string option = args.peek();
  if (option == "--plot") {
    args.take();
    options.svg = args.value_of(option);
  } else if (option == "--html") {
    args.take();
    options.html = args.value_of(option);
  } else if (option == "--from" || option == "--to") {
    args.take();
    (option == "--from" ? options.window.from : options.window.to) = args.number_of(option);
  } else {
    return false;
  }
  return true;
}

void check_window(const Picture_options& options) {
  if (options.window.from > options.window.to) throw Usage_error("--from must not be after --to");
}

Picture_files::Picture_files(const Picture_options& options) : window_(options.window) {
  if (!options.svg.empty()) svg.emplace(options.svg);
  if (!options.html.empty()) html.emplace(options.html);
}

void Picture_files::write(const Plot_input& input) {
  Plot_input windowed = input;
  windowed.window = window_;
  // The window belongs in the title: a picture of one minute must not pass for the run.
  const auto seconds = [](double t) {
    std::ostringstream text;
    text << t << " s";
    return text.str();
  };
  // An infinite bound counts as not given. A title "run" becomes "run, t from 10 s to 20 s" with
  // both bounds and "run, t to 20 s" with only the upper one.
  if (std::isfinite(window_.from) || std::isfinite(window_.to))
    windowed.title += ", t " +
                      (std::isfinite(window_.from) ? "from " + seconds(window_.from) : "") +
                      (std::isfinite(window_.from) && std::isfinite(window_.to) ? " " : "") +
                      (std::isfinite(window_.to) ? "to " + seconds(window_.to) : "");
  if (svg) write_svg(svg->stream(), windowed);
  if (html) write_html_replay(html->stream(), windowed);
}
