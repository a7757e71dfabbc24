/*
 * Edits the harmonics data that the page inherits: each control passes its new value to a vz
 * setter, and UpdateControls writes the resulting members back to all fields. Typing mostly stores
 * without refreshing, so the text is not rewritten under the user's hands; leaving a field or
 * stepping a spin button refreshes everything. The first showing puts the page into the general
 * mode before its fields are filled.
 */
#include "settings/ui/harmonicsdlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "settings/hardwarepagecalc.h"
#include "settings/pagevalues.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/valueedit.h"

namespace {
// The order is the output index passed to the setters. The first eight are X and Y pairs, X at
// even and Y at odd indices.
const char* const kOutputs[] = {"1X", "1Y", "2X", "2Y", "3X", "3Y", "4X", "4Y", "KA", "KB", "Ток"};
// Text that does not parse counts as 0 here, so the old value is not kept.
int Typed(const CValueEdit* edit, bool minus) {
    return vz::StoredFromShown(vz::ParseTypedValue(edit->text().toStdString(), minus).value_or(0));
}
}  // namespace

CHarmonicsDlg::CHarmonicsDlg(QWidget* parent) : QWidget(parent) {
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Режим", this), 0, 0);
    m_cbMode = new QComboBox(this);
    m_cbMode->addItems({"Общий", "Классический"});
    g->addWidget(m_cbMode, 0, 1, 1, 2);
    // Takes three columns from the given one: label, field, spin button. Amplitudes use columns 0
    // to 2 and phases 3 to 5, where the empty label leaves column 3 blank.
    auto addEdit = [this, g](int row, int column, const QString& label, CValueEdit*& edit, CSpinButton*& spin) {
        if (!label.isEmpty()) g->addWidget(new QLabel(label, this), row, column);
        edit = new CValueEdit(this);
        edit->setMinimumWidth(48);
        g->addWidget(edit, row, column + 1);
        spin = new CSpinButton(this);
        g->addWidget(spin, row, column + 2);
    };
    addEdit(1, 0, "Количество", m_edCount, m_spCount);
    addEdit(2, 0, "Номер", m_edNumber, m_spNumber);
    m_lbFrequency = new QLabel(this);
    g->addWidget(new QLabel("Частота", this), 3, 0);
    g->addWidget(m_lbFrequency, 3, 1);
    m_spFrequency = new CSpinButton(this);
    g->addWidget(m_spFrequency, 3, 2);
    g->addWidget(new QLabel("кГц", this), 3, 3);
    g->addWidget(new QLabel("Амплитуда", this), 4, 1);
    g->addWidget(new QLabel("Фаза", this), 4, 4);
    // The member arrays hold 11 elements, so the number of outputs must not exceed that. The
    // lambdas copy i because they run long after the loop has ended.
    for (int i = 0; i < vz::kHarmonicOutputs; ++i) {
        addEdit(5 + i, 0, kOutputs[i], m_edAmplitude[i], m_spAmplitude[i]);
        CSpinButton* phaseSpin = nullptr;
        addEdit(5 + i, 3, QString(), m_edPhase[i], phaseSpin);
        m_spPhase[i] = phaseSpin;
        connect(m_edAmplitude[i], &QLineEdit::textEdited, this, [this, i] {
            vz::SetHarmonicAmplitude(*this, i, Typed(m_edAmplitude[i], false));
        });
        connect(m_edAmplitude[i], &CValueEdit::focusLost, this, [this] { UpdateControls(); });
        // The step counts from the amplitude on display, so one click changes the visible number
        // before the setter applies its own rules.
        connect(m_spAmplitude[i], &CSpinButton::stepped, this, [this, i](int s) {
            vz::SetHarmonicAmplitude(*this, i, shownAmplitude[i] + s);
            UpdateControls();
        });
        connect(m_edPhase[i], &QLineEdit::textEdited, this, [this, i] {
            vz::SetHarmonicPhase(*this, i, Typed(m_edPhase[i], true));
            // Typing the phase of 1Y, 2Y, 3Y or 4Y (indices 1, 3, 5, 7) refreshes the page at
            // once; the other outputs wait until the field is left.
            if (i < 8 && i % 2 == 1) UpdateControls();
        });
        connect(m_edPhase[i], &CValueEdit::focusLost, this, [this] { UpdateControls(); });
        connect(m_spPhase[i], &CSpinButton::stepped, this, [this, i](int s) {
            vz::SetHarmonicPhase(*this, i, shownPhase[i] + s);
            UpdateControls();
        });
    }
    connect(m_cbMode, &QComboBox::activated, this, [this](int index) {
        // Choosing the current mode again must not run the callback or switch the data a second
        // time.
        if (index == mode) return;
        // The order differs by direction. Going to 1, the callback still finds the general mode's
        // members; going to 0, it runs after the switch, and UpdateControls then shows whatever it
        // has read.
        if (index == 1 && modeChanging) modeChanging(1);
        vz::SetHarmonicMode(*this, index);
        if (index == 0 && modeChanging) modeChanging(0);
        UpdateControls();
    });
    connect(m_edCount, &QLineEdit::textEdited, this, [this] { vz::SetHarmonicCount(*this, Typed(m_edCount, false)); });
    connect(m_edCount, &CValueEdit::focusLost, this, [this] { UpdateControls(); });
    connect(m_spCount, &CSpinButton::stepped, this, [this](int s) {
        vz::SetHarmonicCount(*this, count + s);
        UpdateControls();
    });
    connect(m_edNumber, &QLineEdit::textEdited, this, [this] { vz::SetCurrentHarmonic(*this, Typed(m_edNumber, false)); });
    connect(m_edNumber, &CValueEdit::focusLost, this, [this] { UpdateControls(); });
    connect(m_spNumber, &CSpinButton::stepped, this, [this](int s) {
        vz::SetCurrentHarmonic(*this, current + s);
        UpdateControls();
    });
    // The frequency has no text field: steps move its code, and the label is derived from that
    // code.
    connect(m_spFrequency, &CSpinButton::stepped, this, [this](int s) {
        vz::SetHarmonicFrequency(*this, freqCode + s);
        UpdateControls();
    });
}

void CHarmonicsDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The preparation below runs once; later showings keep the mode and values as they were left.
    if (windowFlag) return;
    // Setting the index in code does not emit activated, so the mode callback stays silent and
    // mode has to be set by hand.
    m_cbMode->setCurrentIndex(0);
    mode = 0;
    // Loaded before UpdateControls, so the first refresh already shows these values.
    if (current == 1) vz::LoadHarmonic(*this);
    windowFlag = 1;
    UpdateControls();
}

void CHarmonicsDlg::UpdateControls() {
    m_cbMode->setCurrentIndex(mode);
    m_edCount->SetShown(QString::number(count));
    m_edNumber->SetShown(QString::number(current));
    m_lbFrequency->setText(QString::fromStdString(vz::HarmonicFrequencyText(freqCode)));
    for (int i = 0; i < vz::kHarmonicOutputs; ++i) {
        m_edAmplitude[i]->SetShown(QString::number(shownAmplitude[i]));
        m_edPhase[i]->SetShown(QString::number(shownPhase[i]));
        // An output is switched as a whole: both fields and both spin buttons follow the same
        // answer.
        const bool on = vz::HarmonicOutputEnabled(*this, i);
        for (QWidget* w : {static_cast<QWidget*>(m_edAmplitude[i]), static_cast<QWidget*>(m_edPhase[i]),
                           static_cast<QWidget*>(m_spAmplitude[i]), static_cast<QWidget*>(m_spPhase[i])})
            w->setEnabled(on);
    }
}
