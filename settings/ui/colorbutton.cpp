/*
 * Keeps a colour, paints the button with it and lets a click replace it through a dialog.
 */
#include "settings/ui/colorbutton.h"

#include <QColorDialog>

#include "platform/ui/colorref.h"

CColorButton::CColorButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SetColour(0);
    connect(this, &QPushButton::clicked, this, [this] { Choose(); });
}

void CColorButton::SetColour(uint32_t colour) {
    // The top byte is dropped: 0xFF102030 is kept as 0x00102030.
    m_colour = colour & 0x00FFFFFFu;
    setStyleSheet(QString("background-color: %1;").arg(vz::FromColorRef(m_colour).name()));
}

void CColorButton::Choose() {
    QColorDialog dialog(vz::FromColorRef(m_colour), this);
    dialog.setObjectName("ColourDialog");
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return;
    SetColour(vz::ToColorRef(dialog.selectedColor()));
    // Sent only after an accepted dialog; SetColour called from code stays silent.
    emit colourChosen();
}
