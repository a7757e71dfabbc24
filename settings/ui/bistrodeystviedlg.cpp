/*
 * Edits the total sampling rate and derives the per-channel rate from it. The derived rate is
 * renewed on each change of the spin and whenever the page is shown or hidden, since the channel
 * count belongs to another page and may have changed meanwhile.
 */
#include "settings/ui/bistrodeystviedlg.h"

#include <QFormLayout>

#include "settings/settingshooks.h"
#include "settings/ui/channelsdlg.h"
#include "settings/ui/checkedspinbox.h"

CBistrodeystvieDlg::CBistrodeystvieDlg(const CChannelsDlg* channels, QWidget* parent)
    : CHardwarePage(parent), m_channels(channels) {
    auto* form = new QFormLayout(this);
    // A typed rate is taken while it lies in 1..400; one that does not is
    // refused when it is confirmed, and the rate stays as it was.
    m_rate = new CCheckedSpinBox(this);
    m_rate->setObjectName("SpeedIndex");
    m_rate->setRange(1, 400);
    m_rate->setSuffix(" кГц");
    form->addRow("Частота оцифровки", m_rate);
    connect(m_rate, &QSpinBox::valueChanged, this, [this](int v) {
        SpeedIndex = v;
        RecomputeRate();
    });
}

void CBistrodeystvieDlg::RecomputeRate() {
    // Only the presence of the hook counts here; it is not called. Without a channels page 16
    // channels are assumed.
    const bool haveMainFrame = static_cast<bool>(vz::Hooks().isAnalysisMode);
    perChannelRate = PagePerChannelRate(SpeedIndex, m_channels ? m_channels->NChan : 16, haveMainFrame);
}

void CBistrodeystvieDlg::UpdateControls() {
    // Blocked, so that a stored rate outside 1..400 is not overwritten by the bounded one shown.
    QSignalBlocker block(m_rate);
    m_rate->setValue(SpeedIndex);
}

void CBistrodeystvieDlg::TakeControls() { SpeedIndex = m_rate->value(); }

void CBistrodeystvieDlg::showEvent(QShowEvent* event) {
    CHardwarePage::showEvent(event);
    RecomputeRate();
    UpdateControls();
}

void CBistrodeystvieDlg::hideEvent(QHideEvent* event) {
    CHardwarePage::hideEvent(event);
    RecomputeRate();
}
