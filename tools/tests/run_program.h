#pragma once
// Runs a built program in a scratch folder and captures its exit status and output.

#include <string>

struct Program_result {
  int status = -1;
  std::string out;
  std::string err;
};

// args is appended to the program path as written (the tests quote nothing).
Program_result run_program(const std::string& program, const std::string& args,
                           const std::string& dir);

// A fresh, empty folder under the system's temporary folder.
std::string scratch_dir(const std::string& name);
void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);
