#include "exact_number.h"

#include <charconv>
#include <ostream>

std::ostream& operator<<(std::ostream& out, Exact number) {
  char text[32];  // the longest shortest form of a double is 24 characters
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, number.value);
  return out.write(text, end.ptr - text);
}
