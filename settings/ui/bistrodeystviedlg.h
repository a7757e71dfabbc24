// Sampling-rate page "Быстродействие" of the hardware sheet.
#pragma once

#include "settings/hardwareconfig.h"
#include "settings/ui/hardwarepage.h"

class QSpinBox;
class CChannelsDlg;

class CBistrodeystvieDlg : public CHardwarePage, public BistrodeystviePageData {
    Q_OBJECT
public:
    explicit CBistrodeystvieDlg(const CChannelsDlg* channels, QWidget* parent = nullptr);
    void UpdateControls() override;
    void TakeControls() override;
    // The page's own per-channel rate (the channels page's main channels).
    void RecomputeRate();
    QSpinBox* TotalRate() const { return m_rate; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const CChannelsDlg* m_channels;
    QSpinBox* m_rate = nullptr;
};
