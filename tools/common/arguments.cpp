/*
 * Walks the command line from left to right with one cursor that only moves forward. The value
 * readers build on each other, and a missing or malformed value ends in Usage_error.
 */
#include "arguments.h"

#include "text_reader.h"

Arguments::Arguments(int argc, char** argv, int first) {
  for (int i = first; i < argc; ++i) args_.emplace_back(argv[i]);
}

std::string Arguments::value_of(const std::string& option) {
  // take() does not check the end itself, so this test must come first.
  if (done()) throw Usage_error(option + " needs a value");
  return take();
}

double Arguments::number_of(const std::string& option) {
  const std::string text = value_of(option);
  double value = 0.0;
  if (!parse_double(text, value))
    throw Usage_error(option + " needs a number: " + bad_number("the value", text));
  return value;
}

bool Arguments::take_setting(std::vector<Param_setting>& settings) {
  if (done()) return false;
  if (peek() == "--set") {
    // The option goes first, so that value_of() takes the argument after it.
    take();
    settings.push_back(parse_param_setting(value_of("--set"), "--set", 0));
    return true;
  }
  if (peek() == "--params") {
    take();
    // Appended at this point of the walk, so file settings keep their place among the --set ones.
    for (Param_setting& s : read_params_file(value_of("--params")))
      settings.push_back(std::move(s));
    return true;
  }
  return false;
}
