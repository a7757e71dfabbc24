#pragma once
// The standard colour dialog as the display-settings pages open it: preset
// to a colour (or to none), the chosen colour on confirmation, nothing when
// cancelled. Tests answer it instead of the dialog.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace vz {

using ColourChooser = std::function<std::optional<uint32_t>(std::optional<uint32_t> preset)>;

std::optional<uint32_t> ChooseDisplayColour(QWidget* parent, std::optional<uint32_t> preset);
// Replaces the dialog (an empty chooser puts the dialog back); returns the previous one.
ColourChooser SetColourChooser(ColourChooser chooser);

}  // namespace vz
