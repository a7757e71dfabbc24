// The button row under a settings sheet.
#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

// "Сохранить", "Открыть", then, pushed to the right, "OK" and "Отмена",
// made children of `owner` and stored in that order in `buttons`. Each is
// named `namePrefix` followed by its control id; with `noAutoDefault` none
// of them becomes the default button on Enter. The caller connects them
// and puts the returned row into its layout.
QHBoxLayout* MakeSheetButtons(QWidget* owner, QPushButton* (&buttons)[4], const QString& namePrefix,
                              bool noAutoDefault);
