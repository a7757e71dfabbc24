#pragma once
// The texts of the protocol form as a protocol file (*.prt) ends with them:
// 26 slots of 100 bytes, each a zero-terminated code page 1251 text of at
// most 99 characters. Plain C++ (no Qt).
#include <array>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace vz {
class ProfileFile;

inline constexpr int kProtocolSlots = 26;
inline constexpr size_t kProtocolSlotWidth = 100;
inline constexpr size_t kProtocolTextBytes = kProtocolSlots * kProtocolSlotWidth;  // 2600
inline constexpr int kProtocolTubeSlot = 20;     // "№ трубы:"
inline constexpr int kProtocolControlSlot = 24;  // "№ контроля:"

using ProtocolFields = std::array<std::string, kProtocolSlots>;

// The 2600 bytes of the slots (bytes after each terminator zero).
std::array<char, kProtocolTextBytes> BuildProtocolText(const ProtocolFields& fields);

// The label of a field of the form as a message names it ("Оператор").
std::string ProtocolFieldLabel(int index);
// The refusal of the first field, in index order, that holds a character
// code page 1251 lacks; empty when every text can be stored.
std::string UnstorableProtocolText(const ProtocolFields& fields);

// What the protocol form puts into its fields when it opens: the plan's
// values from the section "PlanConfiguration", the date and time of `now`.
ProtocolFields InitialProtocolFields(const ProfileFile& profile, const std::tm& now);

// The protocol preparation window as saving reaches it. The window comes
// with its own part of the program; until then these stay empty, so that no
// protocol form is open, and a protocol save or print is not possible.
struct ProtocolFormServices {
  std::function<bool()> isOpen;                 // a protocol window exists
  std::function<ProtocolFields()> readFields;   // CProtocolPage::ReadFields
  std::function<ProtocolFields()> controlTexts; // what the fields show, the stored ones left alone
  std::function<void()> open;                   // the main frame's protocol command
  std::function<void()> close;                  // close the protocol window
  std::function<bool()> printNow;               // print at once through the print view
};
ProtocolFormServices& ProtocolFormHooks();

}  // namespace vz
