#pragma once
// The frame of every tool's main(): --help, and each error as one stderr line with the
// bad-input exit status.

#include "arguments.h"
#include "input_error.h"

#include <metrics/csv.h>

#include <exception>
#include <iostream>

constexpr int kBadInput = 2;

// Runs body() (which returns the exit status) and turns what it throws into the message.
template <class Body>
int run_tool(const char* name, const char* usage, Body&& body) {
  try {
    return body();
  } catch (const Usage_error& e) {
    // An empty usage error is the request for help.
    if (*e.what() == '\0') {
      std::cout << usage;
      return 0;
    }
    std::cerr << name << ": " << e.what() << " (see --help)\n";
  } catch (const Input_error& e) {
    std::cerr << e.what() << '\n';
  } catch (const metrics::ParseError& e) {
    std::cerr << e.what() << '\n';
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << '\n';
  }
  return kBadInput;
}
