#pragma once
// The local groups of the user: the groups of the real user id from the
// system's group database (getgrouplist, getgrgid), never from the
// environment or the profile.
#include <string>
#include <vector>

namespace vz {

// Group names (UTF-8) in the order the group database gives them, primary group first.
std::vector<std::string> CurrentUserGroups();

}  // namespace vz
