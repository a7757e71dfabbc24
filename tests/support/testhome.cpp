/*
 * Makes a uniquely named folder and shares its path through g_home and the environment until
 * teardown.
 */
#include "tests/support/testhome.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vz::test {
namespace {
std::string g_home;
}

const std::string& TestHome() { return g_home; }

void SetUpTestHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "verlunrz-test-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) g_home = made;
  ::setenv("VERLUNRZ_HOME", g_home.c_str(), 1);
}

void TearDownTestHome() {
  // Empty means no folder was made; VZ_KEEP_TEST_HOME with any value keeps it.
  if (g_home.empty() || std::getenv("VZ_KEEP_TEST_HOME")) return;
  std::error_code ec;
  std::filesystem::remove_all(g_home, ec);
}

}  // namespace vz::test
