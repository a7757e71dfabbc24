#include "settings/ui/bistrodeystviedlg.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QSpinBox>
#include <cstdio>

#include "platform/message.h"
#include "settings/settingshooks.h"
#include "settings/ui/channelsdlg.h"

CBistrodeystvieDlg::CBistrodeystvieDlg(const CChannelsDlg* channels, QWidget* parent)
    : CHardwarePage(parent), m_channels(channels) {
    auto* form = new QFormLayout(this);
    m_rate = new QSpinBox(this);
    m_rate->setObjectName("SpeedIndex");
    m_rate->setRange(1, 400);
    m_rate->setSuffix(" кГц");
    form->addRow("Частота оцифровки", m_rate);
    // A typed rate is checked when it is confirmed (Enter or leaving the edit).
    m_rate->installEventFilter(this);
    connect(m_rate, &QSpinBox::valueChanged, this, [this](int v) {
        SpeedIndex = v;
        RecomputeRate();
    });
}

bool CBistrodeystvieDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_rate && !m_rate->hasAcceptableInput()) {
        const bool confirm =
            event->type() == QEvent::FocusOut ||
            (event->type() == QEvent::KeyPress &&
             (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
              static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
        if (confirm) {
            // A rate that is no whole number within 1..400 is refused: the
            // edit shows the rate kept, then the message says why.
            UpdateControls();
            char text[64];
            std::snprintf(text, sizeof text, "Введите целое число от %d до %d.", m_rate->minimum(),
                          m_rate->maximum());
            vz::ShowMessage(text, vz::MsgIcon::Exclamation);
            return event->type() == QEvent::KeyPress;
        }
    }
    return CHardwarePage::eventFilter(watched, event);
}

void CBistrodeystvieDlg::RecomputeRate() {
    const bool haveMainFrame = static_cast<bool>(vz::Hooks().isAnalysisMode);
    perChannelRate = PagePerChannelRate(SpeedIndex, m_channels ? m_channels->NChan : 16, haveMainFrame);
}

void CBistrodeystvieDlg::UpdateControls() {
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
