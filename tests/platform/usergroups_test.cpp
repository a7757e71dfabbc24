/*
 * Checks CurrentUserGroups against the system's user and group databases: the primary group leads,
 * no name repeats, and altered environment variables make no difference.
 */
#include "platform/usergroups.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace vz {
namespace {

TEST(UserGroups, PrimaryGroupOfTheRealUserComesFirst) {
  const passwd* pw = ::getpwuid(::getuid());
  // A user id without a passwd entry falls back to the process's real group.
  const gid_t primary = pw ? pw->pw_gid : ::getgid();
  const group* gr = ::getgrgid(primary);
  ASSERT_NE(gr, nullptr);
  const std::vector<std::string> groups = CurrentUserGroups();
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front(), gr->gr_name);
  // A set drops duplicates, so equal sizes mean none existed.
  EXPECT_EQ(std::set<std::string>(groups.begin(), groups.end()).size(), groups.size()) << "each group once";
}

TEST(UserGroups, TheEnvironmentDoesNotChangeThem) {
  const std::vector<std::string> before = CurrentUserGroups();
  const char* user = std::getenv("USER");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = user ? user : "";
  ::setenv("USER", "root", 1);
  ::setenv("LOGNAME", "root", 1);
  EXPECT_EQ(CurrentUserGroups(), before);
  if (user) ::setenv("USER", saved.c_str(), 1); else ::unsetenv("USER");
}

}  // namespace
}  // namespace vz
