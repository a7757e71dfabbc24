/*
 * Gets a colour from the replacement chooser when one is set, otherwise from a modal Qt dialog
 * that starts at black if no preset is given.
 */
#include "displays/ui/colorchooser.h"

#include <QColorDialog>

#include "displays/ui/colorref.h"

namespace vz {
namespace {
ColourChooser& Chooser() {
  static ColourChooser chooser;
  return chooser;
}
}  // namespace

std::optional<uint32_t> ChooseDisplayColour(QWidget* parent, std::optional<uint32_t> preset) {
  if (Chooser()) return Chooser()(preset);
  QColorDialog dialog(preset ? ColorFromRef(*preset) : QColor(Qt::black), parent);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return RefFromColor(dialog.selectedColor()) & 0x00FFFFFFu;
}

ColourChooser SetColourChooser(ColourChooser chooser) {
  // Moving leaves the stored function unspecified, so the slot must be assigned again before it is
  // next tested.
  ColourChooser old = std::move(Chooser());
  Chooser() = std::move(chooser);
  return old;
}

}  // namespace vz
