#pragma once
// Fonts given by a Windows font height: a positive height there is the
// height of the character cell (ascent plus descent, internal leading
// included), not the em size that a Qt pixel size sets.
#include <QFont>
#include <QString>

namespace vz {

// The largest pixel size of `family` whose line height (ascent + descent)
// is at most `cellHeight` pixels.
QFont CellHeightFont(const QString& family, int cellHeight, QFont::Weight weight, bool italic = false);

}  // namespace vz
