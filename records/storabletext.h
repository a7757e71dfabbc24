#pragma once
// Texts the operator confirms are stored in code page 1251 (records, files,
// the profile, the database): one that holds a character the code page
// lacks is refused, with the field and the character named. Plain C++.
#include <string>
#include <string_view>

namespace vz {

// The refusal of `text` in the field labelled `label`; empty when every
// character of the text can be stored.
std::string UnstorableTextMessage(std::string_view label, std::string_view text);

}  // namespace vz
