/*
 * Escapes a text byte by byte for printing. The limit counts input bytes, not output characters,
 * so 40 newlines come out as 80 characters.
 */
#include "text/excerpt.h"

std::string escaped(std::string_view text, std::size_t max_chars) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  const std::size_t shown = text.size() > max_chars ? max_chars : text.size();
  for (std::size_t i = 0; i < shown; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and give a negative index into
    // kHex.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      // Doubled, so that a backslash followed by n in the input stays distinct from an escaped
      // newline.
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (shown < text.size()) out += "...";
  return out;
}

std::string quoted_excerpt(std::string_view text) { return '"' + escaped(text) + '"'; }
