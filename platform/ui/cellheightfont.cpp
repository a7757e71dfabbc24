/*
 * Finds a font's pixel size by stepping down from the cell height until the measured line height
 * fits, and keeps each result for later calls.
 */
#include "platform/ui/cellheightfont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <map>
#include <tuple>

namespace vz {

QFont CellHeightFont(const QString& family, int cellHeight, QFont::Weight weight, bool italic) {
  QFont font(family);
  font.setWeight(weight);
  font.setItalic(italic);
  font.setPixelSize(std::max(1, cellHeight));
  // The sizes found, by the face actually drawn (substitutions may change it).
  static std::map<std::tuple<QString, int, int, bool>, int> found;
  const auto key = std::make_tuple(QFontInfo(font).family(), cellHeight, static_cast<int>(weight), italic);
  if (auto it = found.find(key); it != found.end()) {
    font.setPixelSize(it->second);
    return font;
  }
  int size = std::max(1, cellHeight);
  // With cellHeight 16, a face measuring 18, 17 and 16 at sizes 16, 15 and 14 yields 14. Size 1 is
  // accepted unmeasured.
  for (; size > 1; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).height() <= cellHeight) break;
  }
  font.setPixelSize(size);
  found[key] = size;
  return font;
}

}  // namespace vz
