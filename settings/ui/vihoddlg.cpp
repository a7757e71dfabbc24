/*
 * Edits three outputs in seconds while the record keeps milliseconds. ApplySettings fills on,
 * delays and durations from the record, and UpdateControls shows them. Each edit goes the other
 * way: the handler changes the shown value and writes the record at once. Limits are applied on
 * leaving an edit or stepping, not while typing.
 */
#include "settings/ui/vihoddlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/pagevalues.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/valueedit.h"

namespace {
const char* const kOutputs[] = {"Сирена", "Свет", "Краскоотметчик"};
// Seconds: delays 0..10, durations 0..2.
constexpr double kDelayMax = 10.0, kDurationMax = 2.0;
}  // namespace

CVihodDlg::CVihodDlg(QWidget* parent) : CSettingsPage(parent) {
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 3; ++i) {
        auto* group = new QGroupBox(kOutputs[i], this);
        auto* g = new QGridLayout(group);
        const QString n = QString::number(i + 1);
        m_chOn[i] = AddCheck(g, 0, 0, "Вкл./Выкл.", "On" + n);
        m_edDelay[i] = AddEdit(g, 0, 1, "Задержка", "Delay" + n, &m_spDelay[i]);
        m_edDuration[i] = AddEdit(g, 0, 4, "Длительность", "Duration" + n, &m_spDuration[i]);
        layout->addWidget(group);
        connect(m_chOn[i], &QCheckBox::clicked, this, [this, i] {
            // Flips the held value rather than reading the check box, so any nonzero value from
            // the record turns to 0.
            on[i] = on[i] ? 0 : 1;
            *Switch(i) = on[i];
            UpdateControls();
        });
        connect(m_edDelay[i], &QLineEdit::textEdited, this, [this, i] { OnChanged(i, false); });
        connect(m_edDuration[i], &QLineEdit::textEdited, this, [this, i] { OnChanged(i, true); });
        connect(m_edDelay[i], &CValueEdit::focusLost, this, [this, i] { OnLeft(i, false); });
        connect(m_edDuration[i], &CValueEdit::focusLost, this, [this, i] { OnLeft(i, true); });
        connect(m_spDelay[i], &CSpinButton::stepped, this, [this, i](int s) { OnSpin(i, false, s); });
        connect(m_spDuration[i], &CSpinButton::stepped, this, [this, i](int s) { OnSpin(i, true, s); });
    }
    layout->addStretch(1);
}

// These three return pointers into rec, so the same helper serves for reading and for writing.
int32_t* CVihodDlg::Switch(int i) { return i == 0 ? &rec.bVihodVkl1 : i == 1 ? &rec.bVihodVkl2 : &rec.bVihodVkl3; }
int32_t* CVihodDlg::DelayMs(int i) { return i == 0 ? &rec.Zadergka1 : i == 1 ? &rec.Zadergka2 : &rec.Zadergka3; }
int32_t* CVihodDlg::DurationMs(int i) {
    return i == 0 ? &rec.Dlitelnost1 : i == 1 ? &rec.Dlitelnost2 : &rec.Dlitelnost3;
}

void CVihodDlg::OnInitDialog() {
    windowFlag = 1;
    ApplySettings();
}

// Dividing by 1000.0 keeps the fraction: 250 ms becomes 0.25 s. Values are not clamped here, so a
// record beyond the limits is shown as it is.
void CVihodDlg::ApplySettings() {
    for (int i = 0; i < 3; ++i) {
        on[i] = *Switch(i);
        durations[i] = *DurationMs(i) / 1000.0;
        delays[i] = *DelayMs(i) / 1000.0;
    }
    UpdateControls();
}

void CVihodDlg::UpdateControls() {
    // Returns while the controls are not built yet; the first check box stands for all of them.
    if (!m_chOn[0]) return;
    for (int i = 0; i < 3; ++i) {
        m_chOn[i]->setChecked(on[i]);
        m_edDelay[i]->SetShown(Num(delays[i], 2));
        m_edDuration[i]->SetShown(Num(durations[i], 2));
    }
}

// Takes the value as typed, with unreadable text as 0. A delay of 15 reaches the record's
// conversion unclamped and becomes 10 only in OnLeft.
void CVihodDlg::OnChanged(int i, bool duration) {
    double& shown = duration ? durations[i] : delays[i];
    shown = vz::ParseTypedValue(TextOf(duration ? m_edDuration[i] : m_edDelay[i]), false).value_or(0);
    *(duration ? DurationMs(i) : DelayMs(i)) = vz::MsFromSeconds(shown);
}

void CVihodDlg::OnLeft(int i, bool duration) {
    double& shown = duration ? durations[i] : delays[i];
    const double clamped = std::clamp(shown, 0.0, duration ? kDurationMax : kDelayMax);
    // Refills only when the limit changed the value: 3 becomes 2 for a duration but stays 3 for a
    // delay, and text within the limits keeps the form it was typed in.
    if (clamped != shown) {
        shown = clamped;
        UpdateControls();
    }
    *(duration ? DurationMs(i) : DelayMs(i)) = vz::MsFromSeconds(shown);
}

void CVihodDlg::OnSpin(int i, bool duration, int step) {
    double& shown = duration ? durations[i] : delays[i];
    // One step is 0.1 s. Rounding to two decimals stops binary remainders from piling up over many
    // steps, and the clamp makes a step up from 1.95 s of duration end at 2.
    shown = vz::RoundShown(std::clamp(shown + 0.1 * step, 0.0, duration ? kDurationMax : kDelayMax), 2);
    *(duration ? DurationMs(i) : DelayMs(i)) = vz::MsFromSeconds(shown);
    UpdateControls();
}
