#pragma once
// "Каскад": the shown, not minimised child windows of the multi-document
// area stacked from the top left corner, each one title bar lower and to the
// right of the one behind it, as the Windows cascade arranges them: every
// window that can be sized takes the area less the offset of the stack, a
// window of fixed size keeps its size, and the stack starts again at the
// corner when it would leave less than two thirds of the area.
class QMdiArea;

namespace vz {

void CascadeSubWindows(QMdiArea& area);

}  // namespace vz
