/*
 * Joins group names into one text and reads the administrator flag back from such a text.
 */
#include "app/userrights.h"

namespace vz {

std::string JoinGroupList(const std::vector<std::string>& groups) {
  std::string list;
  for (const std::string& name : groups) {
    list += name;
    list += ';';
  }
  return list;
}

int AdministratorFlagFromGroupList(std::string_view list) {
  size_t pos = 0;
  // For "a;" the second pass starts at 2, the size, where substr still gives an empty piece; pos 3
  // then ends it.
  while (pos <= list.size()) {
    size_t end = list.find(';', pos);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view piece = list.substr(pos, end - pos);
    if (!piece.empty()) {
      if (piece == kOperatorsGroup || piece == kOperatorsLinuxGroup) return 0;
      if (piece == kAdministratorsGroup || piece == kAdministratorsLinuxGroup) return 1;
    }
    pos = end + 1;
  }
  return 0;
}

}  // namespace vz
