/*
 * Splits NAME=VALUE text into a Param_setting and reads files by passing each non-blank line to
 * the same parser. The first bad line throws, so a partial list is never returned.
 */
#include "param_settings.h"

#include "text_reader.h"

Param_setting parse_param_setting(const std::string& text, const std::string& source, int line) {
  // The first '=' splits the text: a=b=1 gives the name a and the value text b=1.
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos)
    throw Input_error(source, line, "expected NAME=VALUE, found " + quoted_excerpt(text));
  Param_setting setting;
  setting.name = std::string(trim(std::string_view(text).substr(0, equals)));
  const std::string_view value = trim(std::string_view(text).substr(equals + 1));
  if (setting.name.empty())
    throw Input_error(source, line, "missing parameter name in " + quoted_excerpt(text));
  if (!parse_double(value, setting.value))
    throw Input_error(source, line, bad_number("value of " + escaped(setting.name), value));
  setting.source = source;
  setting.line = line;
  return setting;
}

std::vector<Param_setting> read_params_file(const std::string& path) {
  Text_reader reader(path);
  std::vector<Param_setting> settings;
  std::string line;
  while (reader.next(line)) {
    const std::size_t hash = line.find('#');
    // Without a '#', hash is npos and substr keeps the whole line.
    const std::string content(trim(std::string_view(line).substr(0, hash)));
    if (content.empty()) continue;
    settings.push_back(parse_param_setting(content, path, reader.line_number()));
  }
  return settings;
}
