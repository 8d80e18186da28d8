/*
 * Picks the test data folder: the argument wins, then a non-empty environment variable, then a
 * path found by climbing from the working directory.
 */
#include "common/tests_folder.h"

#include <cstdlib>

namespace fs = std::filesystem;

fs::path find_tests_folder(const char* given) {
  if (given) return given;
  if (const char* env = std::getenv("NC_HTML5LIB_TESTS"); env && *env) return env;
  std::error_code ec;
  for (fs::path dir = fs::current_path(ec); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / "packages" / "native-core", ec)) return dir / ".." / "shared" / "html5lib-tests";
    // A root is its own parent, so this ends the climb.
    if (dir == dir.parent_path()) break;
  }
  return fs::current_path(ec) / ".." / "shared" / "html5lib-tests";
}
