/*
 * Words the refusal around the first character that code page 1251 lacks; later ones show up only
 * after that is corrected.
 */
#include "records/storabletext.h"

#include "platform/cp1251.h"

namespace vz {

std::string UnstorableTextMessage(std::string_view label, std::string_view text) {
  const std::string first = FirstCharacterOutsideCp1251(text);
  if (first.empty()) return {};
  return "Текст поля \"" + std::string(label) + "\" содержит символ \"" + first +
         "\", который невозможно сохранить. Исправьте текст.";
}

}  // namespace vz
