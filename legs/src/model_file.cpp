#include "legs/model_file.h"

#include <filesystem>
#include <system_error>

namespace legs {

std::string default_model_path() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed =
        (program.parent_path() / LEGS_BIN_TO_MODEL).lexically_normal();
    if (std::filesystem::is_regular_file(installed, error)) return installed.string();
  }
  return LEGS_SOURCE_MODEL;
}

}  // namespace legs
