#pragma once
// Command-line walking shared by the tools: options with values, numbers, the
// tracker settings (--set, --params) kept in command-line order.

#include "param_settings.h"

#include <stdexcept>
#include <string>
#include <vector>

// A wrong command line; the tools print it with their name and exit 2.
class Usage_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Arguments {
 public:
  Arguments(int argc, char** argv, int first);

  bool done() const { return next_ >= args_.size(); }
  const std::string& peek() const { return args_[next_]; }
  std::string take() { return args_[next_++]; }
  // The value after an option; Usage_error when there is none.
  std::string value_of(const std::string& option);
  double number_of(const std::string& option);

  // Consumes --set NAME=VALUE or --params FILE into settings; false for other arguments.
  bool take_setting(std::vector<Param_setting>& settings);

 private:
  std::vector<std::string> args_;
  std::size_t next_ = 0;
};
