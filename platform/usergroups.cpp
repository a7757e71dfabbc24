/*
 * Collects the group ids of the real user, then turns them into names, dropping ids that have
 * none. If the user's entry cannot be read, only the process's real group from getgid remains.
 */
#include "platform/usergroups.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vz {
namespace {

std::string GroupName(gid_t gid) {
  std::vector<char> buf(16384);
  for (int attempt = 0; attempt < 6; ++attempt) {
    group gr{};
    group* found = nullptr;
    const int rc = ::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found);
    // ERANGE means the buffer was too small; the six tries go from 16384 to 16777216 bytes.
    if (rc == ERANGE) {
      buf.resize(buf.size() * 4);
      continue;
    }
    if (rc == 0 && found && found->gr_name) return found->gr_name;
    break;
  }
  return {};
}

}  // namespace

std::vector<std::string> CurrentUserGroups() {
  const uid_t uid = ::getuid();
  gid_t primary = ::getgid();
  std::vector<gid_t> gids;

  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name) {
    primary = found->pw_gid;
    int n = 64;
    for (int attempt = 0; attempt < 8; ++attempt) {
      gids.assign(static_cast<size_t>(n), 0);
      int count = n;
      if (::getgrouplist(found->pw_name, primary, gids.data(), &count) >= 0) {
        gids.resize(static_cast<size_t>(count));
        break;
      }
      // On failure count may hold the number of groups needed; if it is no larger than n, the size
      // doubles, 64 to 128.
      n = count > n ? count : n * 2;
      gids.clear();
    }
  }
  // Primary group first, each group once.
  std::vector<gid_t> ordered{primary};
  for (gid_t g : gids) {
    // getgrouplist returns the primary group as well, which is already in front.
    if (std::find(ordered.begin(), ordered.end(), g) == ordered.end()) ordered.push_back(g);
  }
  std::vector<std::string> names;
  for (gid_t g : ordered) {
    std::string name = GroupName(g);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace vz
