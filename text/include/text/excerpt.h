#pragma once
// Untrusted text (input fields, file names) made safe to print in a message: control
// characters and bytes outside ASCII are escaped as \n, \t, \xHH, so no terminal escape
// sequence passes through, and the text is cut to a short excerpt.

#include <cstddef>
#include <string>
#include <string_view>

// At most this many characters of the input are shown; a longer text ends in "...".
constexpr std::size_t kExcerptChars = 40;
// File names longer than this are cut in messages.
constexpr std::size_t kFileNameChars = 200;

std::string escaped(std::string_view text, std::size_t max_chars = kExcerptChars);
// The same in double quotes.
std::string quoted_excerpt(std::string_view text);
