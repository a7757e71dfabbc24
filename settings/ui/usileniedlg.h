// Gain page "Усиление" (gain and compensation of two channels, excitation
// current): built with the hardware sheet, never shown.
#pragma once

#include <QWidget>

#include "settings/hardwareconfig.h"

class CUsilenieDlg : public QWidget, public UsileniePageData {
    Q_OBJECT
public:
    explicit CUsilenieDlg(QWidget* parent = nullptr) : QWidget(parent) {}
};
