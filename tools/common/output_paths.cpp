/*
 * Throws at the first output name that would land on another output or on an input. Files are
 * compared by device and inode when both exist, and by resolved path when neither does. The answer
 * reflects the file system at the time of the call, so the check belongs before the outputs are
 * opened.
 */
#include "output_paths.h"

#include "input_error.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

// Same regular file by identity (links and different spellings alike), or the same name of
// a file that does not exist yet.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  const bool a_exists = ::stat(a.c_str(), &sa) == 0;
  const bool b_exists = ::stat(b.c_str(), &sb) == 0;
  if (a_exists && b_exists)
    return S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (a_exists || b_exists) return false;
  std::error_code ea, eb;
  const auto canonical = [](const std::string& p, std::error_code& e) {
    // weakly_canonical resolves links in the part of the path that exists and keeps the rest, so
    // a.svg and ./a.svg compare equal before either is created.
    return std::filesystem::weakly_canonical(std::filesystem::absolute(p, e), e).lexically_normal();
  };
  const std::filesystem::path ca = canonical(a, ea);
  const std::filesystem::path cb = canonical(b, eb);
  return !ea && !eb && ca == cb;
}

}  // namespace

void check_output_paths(const std::vector<std::string>& outputs,
                        const std::vector<std::string>& inputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].empty()) continue;
    // Comparing with earlier outputs only tests each pair once, and the error names the later one.
    for (std::size_t j = 0; j < i; ++j)
      if (!outputs[j].empty() && same_file(outputs[i], outputs[j]))
        throw Input_error(outputs[i], 0,
                          outputs[i] == outputs[j] ? std::string("named as two outputs")
                                                   : "the same file as the output " +
                                                         escaped(outputs[j], kFileNameChars));
    for (const std::string& input : inputs)
      if (!input.empty() && same_file(outputs[i], input))
        throw Input_error(outputs[i], 0, "is also an input: it would be overwritten");
  }
}
