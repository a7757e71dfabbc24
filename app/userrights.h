#pragma once
// The users' rights: the first group of the user's group list that names the
// operators or the administrators decides; a user in neither group has the
// operators' rights. Each role has two names: the one of the installation's
// directory ("Операторы ДК-904", "Администраторы ДК-904") and one that the
// system's tools can create ("dk904-operators", "dk904-admins"). Names are
// compared exactly: a name that differs in letter case or carries trailing
// blanks does not match.
#include <string>
#include <string_view>
#include <vector>

namespace vz {

inline constexpr std::string_view kOperatorsGroup = "Операторы ДК-904";
inline constexpr std::string_view kAdministratorsGroup = "Администраторы ДК-904";
inline constexpr std::string_view kOperatorsLinuxGroup = "dk904-operators";
inline constexpr std::string_view kAdministratorsLinuxGroup = "dk904-admins";

// The group list as the frame keeps it: each name followed by ";" (empty
// for no groups).
std::string JoinGroupList(const std::vector<std::string>& groups);

// 1 for an administrator, 0 for an operator, from a ";"-separated list
// (empty pieces are skipped).
int AdministratorFlagFromGroupList(std::string_view list);

}  // namespace vz
