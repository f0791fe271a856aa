/*
 * Picks default model paths, preferring a file located relative to the running program's own
 * directory over a fallback path.
 */
#include "legs/model_file.h"

#include <filesystem>
#include <system_error>

namespace legs {
namespace {

std::string installed_or(const char* bin_to_model, const char* source_model) {
  std::error_code error;
  // If the link cannot be read, error is set instead of an exception thrown, and the fallback is
  // used.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed =
        (program.parent_path() / bin_to_model).lexically_normal();
    if (std::filesystem::is_regular_file(installed, error)) return installed.string();
  }
  // Returned without checking that it exists.
  return source_model;
}

}  // namespace

std::string default_model_path() { return installed_or(LEGS_BIN_TO_MODEL, LEGS_SOURCE_MODEL); }

std::string default_temporal_model_path() {
  return installed_or(LEGS_BIN_TO_TEMPORAL_MODEL, LEGS_SOURCE_TEMPORAL_MODEL);
}

}  // namespace legs
