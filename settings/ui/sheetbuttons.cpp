/*
 * Makes a row of four buttons for a settings sheet and hands each back through the caller's array,
 * in the order of `kinds`, so that the caller can connect them.
 */
#include "settings/ui/sheetbuttons.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "resources/ids_settings.h"

QHBoxLayout* MakeSheetButtons(QWidget* owner, QPushButton* (&buttons)[4], const QString& namePrefix,
                              bool noAutoDefault) {
    using namespace vz::res;
    const struct {
        int id;
        const char* text;
    } kinds[4] = {{IDC_SHEET_SAVE, "Сохранить"},
                  {IDC_SHEET_OPEN, "Открыть"},
                  {IDC_SHEET_OK, "OK"},
                  {IDC_SHEET_CANCEL, "Отмена"}};
    // Has no parent yet; the caller must add it to a layout.
    auto* row = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new QPushButton(kinds[i].text, owner);
        buttons[i]->setObjectName(namePrefix + QString::number(kinds[i].id));
        if (noAutoDefault) buttons[i]->setAutoDefault(false);
        // Pushes OK and Cancel to the far end, away from the file buttons.
        if (i == 2) row->addStretch();
        row->addWidget(buttons[i]);
    }
    return row;
}
