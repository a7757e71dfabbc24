// Harmonics page "Гармоники": built with the hardware sheet, never shown.
#pragma once

#include <QWidget>

#include "settings/hardwareconfig.h"

class CHarmonicsDlg : public QWidget, public HarmonicsPageData {
    Q_OBJECT
public:
    explicit CHarmonicsDlg(QWidget* parent = nullptr) : QWidget(parent) {}
};
