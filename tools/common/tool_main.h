#pragma once
// The frame of every tool's main(): --help, and each error as one stderr line with the
// bad-input exit status.

#include "arguments.h"
#include "input_error.h"

#include <metrics/csv.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

constexpr int kBadInput = 2;

// Runs body() (which returns the exit status) and turns what it throws into the message.
// A failed write to standard output (a full disk, a closed pipe) is an error too.
template <class Body>
int run_tool(const char* name, const char* usage, Body&& body) {
  int status = kBadInput;
  try {
    status = body();
  } catch (const Usage_error& e) {
    // An empty usage error is the request for help.
    if (*e.what() == '\0') {
      std::cout << usage;
      status = 0;
    } else {
      std::cerr << name << ": " << e.what() << " (see --help)\n";
    }
  } catch (const Input_error& e) {
    std::cerr << e.what() << '\n';
  } catch (const metrics::ParseError& e) {
    std::cerr << e.what() << '\n';
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << '\n';
  }
  errno = 0;
  std::cout.flush();
  if (!std::cout && status == 0) {
    const int error = errno;
    std::cerr << name << ": cannot write to standard output"
              << (error ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
    status = kBadInput;
  }
  return status;
}
