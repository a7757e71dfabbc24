/*
 * The additional channel's centre, calibration, tube threshold and delays are edited here. The
 * record rec holds the stored values, and separate members hold them in display units. Typing and
 * spin steps change a display member first and then the record, while the reset buttons and the
 * centring command change the record and derive the display members again. Centring and
 * calibration by maximum both start from TakePoint, which also tells whether the point is a raw
 * sample or an already processed one.
 */
#include "settings/ui/dopchandlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "settings/dopchancalc.h"
#include "settings/pagevalues.h"
#include "settings/settingshooks.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/valueedit.h"

namespace {
constexpr const char* kCentreRefused = "Дополнительный канал отключен. Центрирование невозможно";
constexpr const char* kCalibrationRefused = "Дополнительный канал отключен. Калибровка невозможна";
constexpr const char* kTooSmall =
    "Сигнал дополнительного канала слишком мал. Калибровка по максимуму невозможна";
// The tube threshold in display units: the whole range of the converter.
constexpr double kThresholdMax = 20.0;

// The redraw is optional: without the hook nothing happens.
void RedrawKind0() {
    if (const auto& redraw = vz::Hooks().redrawUnwrappers) redraw(0, 0);
}
}  // namespace

CDopChanDlg::CDopChanDlg(QWidget* parent) : CSettingsPage(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* centreGroup = new QGroupBox("Центр", this);
    auto* cg = new QGridLayout(centreGroup);
    m_edCentreX = AddEdit(cg, 0, 0, "X", "DopCentreX");
    m_edCentreY = AddEdit(cg, 1, 0, "Y", "DopCentreY");
    // The centre cannot be typed; it changes through the centring and reset buttons.
    m_edCentreX->setEnabled(false);
    m_edCentreY->setEnabled(false);
    m_btCentre = AddButton(cg, 0, 2, "Центрир.", "DopCentre");
    m_btCentreReset = AddButton(cg, 1, 2, "Сброс", "DopCentreReset");
    layout->addWidget(centreGroup);

    auto* calibration = new QGroupBox("Калибровка", this);
    auto* kg = new QGridLayout(calibration);
    m_edKoef = AddEdit(kg, 0, 0, "Коэффициент:", "DopKoef", &m_spKoef);
    m_edSdvig = AddEdit(kg, 1, 0, "Сдвиг:", "DopSdvig", &m_spSdvig);
    m_btMaximum = AddButton(kg, 0, 3, "По максимуму", "DopMaximum");
    m_btCalibrationReset = AddButton(kg, 1, 3, "Сброс", "DopCalibrationReset");
    layout->addWidget(calibration);

    auto* tube = new QGroupBox("Труба", this);
    auto* tg = new QGridLayout(tube);
    m_edThreshold = AddEdit(tg, 0, 0, "Порог срабатывания:", "NomZazor", &m_spThreshold);
    tg->addWidget(new QLabel("В", tube), 0, 3);
    m_edDelayStart = AddEdit(tg, 1, 0, "Задержка включения сбора данных", "DalayStart", &m_spDelayStart);
    tg->addWidget(new QLabel("мс", tube), 1, 3);
    m_edDelayStop = AddEdit(tg, 2, 0, "Задержка выключения сбора данных", "DelayStop", &m_spDelayStop);
    tg->addWidget(new QLabel("мс", tube), 2, 3);
    layout->addWidget(tube);
    layout->addStretch(1);
    // These take only digits from the keyboard; "Сдвиг:" takes any text.
    for (CValueEdit* e : {m_edKoef, m_edThreshold, m_edDelayStart, m_edDelayStop}) e->SetDigitsOnly(true);

    connect(m_btCentre, &QPushButton::clicked, this, [this] { OnCentre(); });
    connect(m_btMaximum, &QPushButton::clicked, this, [this] { OnCalibrateByMaximum(); });
    connect(m_btCentreReset, &QPushButton::clicked, this, [this] {
        rec.DopCentreX = rec.DopCentreY = 0;
        UpdateDerivedValues();
        Finish();
    });
    connect(m_btCalibrationReset, &QPushButton::clicked, this, [this] {
        // The stored coefficient is in thousandths, so 1000 is a factor of 1.
        rec.DopKoef = 1000;
        rec.DopSdvig = 0;
        UpdateDerivedValues();
        Apply();
    });

    connect(m_edKoef, &QLineEdit::textEdited, this, [this] { OnKoefChanged(); });
    connect(m_edKoef, &CValueEdit::focusLost, this, [this] {
        coefficient = std::clamp(coefficient, 0.001, 30.0);
        rec.DopKoef = vz::GainFromShown(coefficient);
    });
    // One step is 0.01, so 1.25 becomes 1.26. The lower limit is kept too: one step down from
    // 0.005 gives 0.001, not a negative factor. Rounding to the three shown digits stops repeated
    // steps from gathering floating-point residue.
    connect(m_spKoef, &CSpinButton::stepped, this, [this](int step) {
        coefficient = std::clamp(coefficient + step * 0.01, 0.001, 30.0);
        rec.DopKoef = vz::GainFromShown(coefficient);
        coefficient = vz::RoundShown(coefficient, 3);
        UpdateControls();
        Apply();
    });
    connect(m_edSdvig, &QLineEdit::textEdited, this, [this] { OnSdvigChanged(); });
    // The edit is rewritten only if the limit changed the value.
    connect(m_edSdvig, &CValueEdit::focusLost, this, [this] {
        const int32_t clamped = std::clamp(shift, -180, 180);
        if (clamped != shift) {
            shift = clamped;
            UpdateControls();
        }
        rec.DopSdvig = shift;
    });
    connect(m_spSdvig, &CSpinButton::stepped, this, [this](int step) {
        shift = std::clamp(shift + step, -180, 180);
        rec.DopSdvig = shift;
        UpdateControls();
        Apply();
    });
    // While typing, the edit is left alone and only the record is limited. With 25 typed,
    // threshold stays 25 and the record gets the equivalent of 20; leaving the edit then shows 20.
    // Text that gives no number counts as 1.0 here, not as 0 as in the other edits.
    connect(m_edThreshold, &QLineEdit::textEdited, this, [this] {
        threshold = vz::ParseTypedValue(TextOf(m_edThreshold), false).value_or(1.0);
        StoreThreshold();
        RedrawKind0();
        Apply();
    });
    connect(m_edThreshold, &CValueEdit::focusLost, this, [this] {
        if (threshold > kThresholdMax) {
            threshold = kThresholdMax;
            UpdateControls();
        }
        StoreThreshold();
    });
    // The clamp comes before the rounding, so a step down from 0.0 stays at 0.0.
    connect(m_spThreshold, &CSpinButton::stepped, this, [this](int step) {
        threshold = vz::RoundShown(std::clamp(threshold + step * 0.1, 0.0, kThresholdMax), 1);
        StoreThreshold();
        UpdateControls();
        RedrawKind0();
        Apply();
    });
    connect(m_edDelayStart, &QLineEdit::textEdited, this, [this] { OnDelayChanged(false); });
    connect(m_edDelayStop, &QLineEdit::textEdited, this, [this] { OnDelayChanged(true); });
    // Steps are 10 ms and stop at the limits: 4995 plus one step gives 5000. The delay goes
    // straight into the record.
    connect(m_spDelayStart, &CSpinButton::stepped, this, [this](int step) {
        delayStart = std::clamp(delayStart + step * 10.0, 0.0, 5000.0);
        rec.DalayStart = delayStart;
        UpdateControls();
    });
    connect(m_spDelayStop, &CSpinButton::stepped, this, [this](int step) {
        delayStop = std::clamp(delayStop + step * 10.0, 0.0, 5000.0);
        rec.DelayStop = delayStop;
        UpdateControls();
    });
}

void CDopChanDlg::OnInitDialog() {
    windowFlag = 1;
    UpdateDerivedValues();
}

// Every showing derives the display values from the record again, so changes made to it while the
// page was hidden become visible.
void CDopChanDlg::showEvent(QShowEvent* event) {
    CSettingsPage::showEvent(event);
    UpdateDerivedValues();
}

// The record keeps thousandths for the centre, coefficient and threshold, while the shift and
// delays are taken unscaled. The centre is shown four times larger: a stored 250 gives 0.25 and
// appears as 1.000. Call this after changing the record directly, otherwise the display members
// keep old values and a later spin step starts from them.
void CDopChanDlg::UpdateDerivedValues() {
    centreXVolts = rec.DopCentreX / 1000.0;
    centreYVolts = rec.DopCentreY / 1000.0;
    centreXText = vz::RoundShown(4 * centreXVolts, 3);
    centreYText = vz::RoundShown(4 * centreYVolts, 3);
    coefficient = rec.DopKoef / 1000.0;
    shift = rec.DopSdvig;
    threshold = rec.NomZazor / 1000.0;
    delayStart = rec.DalayStart;
    delayStop = rec.DelayStop;
    UpdateControls();
}

void CDopChanDlg::UpdateControls() {
    // This one edit is tested for the whole set: while it is null, no control is touched.
    if (!m_edKoef) return;
    m_edCentreX->SetShown(Num(centreXText, 3));
    m_edCentreY->SetShown(Num(centreYText, 3));
    m_edKoef->SetShown(Num(coefficient, 3));
    m_edSdvig->SetShown(QString::number(shift));
    m_edThreshold->SetShown(Num(threshold, 1));
    m_edDelayStart->SetShown(Num(delayStart, 0));
    m_edDelayStop->SetShown(Num(delayStop, 0));
}

void CDopChanDlg::StoreThreshold() {
    // Kept within what the converter can show, so that the gap threshold
    // always fits the processing's counts.
    rec.NomZazor = vz::GainFromShown(std::clamp(threshold, 0.0, kThresholdMax));
}

// Empty or unreadable text counts as 0 and is raised to 0.001, and 50 is lowered to 30. The edit
// is rewritten only when the limit changed the value, so valid typing is not disturbed.
void CDopChanDlg::OnKoefChanged() {
    const double typed = vz::ParseTypedValue(TextOf(m_edKoef), false).value_or(0);
    coefficient = std::clamp(typed, 0.001, 30.0);
    if (coefficient != typed) m_edKoef->ShowNow(Num(coefficient, 3));
    rec.DopKoef = vz::GainFromShown(coefficient);
    Apply();
}

void CDopChanDlg::OnSdvigChanged() {
    const double typed = vz::ParseTypedValue(TextOf(m_edSdvig), true).value_or(0);
    // The shift is a whole number from -180 to 180. A typed 200 is shown as 180, and a fraction
    // also differs from the stored integer, so the edit is rewritten without it.
    shift = std::clamp(vz::StoredFromShown(typed), -180, 180);
    if (shift != typed) m_edSdvig->ShowNow(QString::number(shift));
    rec.DopSdvig = shift;
    Apply();
}

// One handler serves both delays: stop selects the edit, the display member and the record field,
// and these three must stay matched. Values are limited to 0 to 5000.
void CDopChanDlg::OnDelayChanged(bool stop) {
    const double typed = vz::ParseTypedValue(TextOf(stop ? m_edDelayStop : m_edDelayStart), false).value_or(0);
    double& value = stop ? delayStop : delayStart;
    value = std::clamp(typed, 0.0, 5000.0);
    if (value != typed) (stop ? m_edDelayStop : m_edDelayStart)->ShowNow(Num(value, 0));
    (stop ? rec.DelayStop : rec.DalayStart) = value;
}

// ----- the two commands -----

bool CDopChanDlg::TakePoint(const char* refusal, int32_t& x, int32_t& y, bool& analysis) {
    // False means the caller must give up with the record unchanged. A missing frame is silent,
    // while a switched-off channel shows the caller's refusal text.
    vz::SettingsHost* f = MainFrame();
    if (!f) return false;
    if (CurrentChannelLayout.DopChan == 0) {
        vz::ShowMessage(refusal, vz::MsgIcon::Stop);
        return false;
    }
    // The caller needs this flag to choose the matching formula, since the two branches below
    // deliver different kinds of point.
    analysis = f->InAnalysisMode();
    const int m = f->DisplayChannelCount(1);
    const int dop = vz::DopChanPairIndex(m);
    if (analysis) {
        const int64_t frameIndex = f->SweepMarkerFrame();
        // The pair starts as zeros, which is the point taken when there is no acquisition object.
        SamplePair s{};
        if (CAcquisition* a = f->AcquisitionObject()) s = a->ReadTempSamples(vz::FrameValueIndex(frameIndex, m, dop), 0);
        x = s.x;
        y = s.y;
    } else {
        const QPoint p = f->ChannelPoint(dop);
        x = p.x();
        y = p.y();
    }
    return true;
}

void CDopChanDlg::OnCentre() {
    int32_t x = 0, y = 0;
    bool analysis = false;
    if (!TakePoint(kCentreRefused, x, y, analysis)) return;
    // A processed point depends on the settings in force, so its conversion needs the present
    // record; a raw point does not. Both coordinates are computed before either is stored, so the
    // old centre is used for the whole calculation.
    const CfgPoint c = analysis ? vz::DopCentreFromRawPoint(x, y) : vz::DopCentreFromProcessedPoint(x, y, rec);
    rec.DopCentreX = c.x;
    rec.DopCentreY = c.y;
    UpdateDerivedValues();
    Finish();
}

void CDopChanDlg::OnCalibrateByMaximum() {
    int32_t x = 0, y = 0;
    bool analysis = false;
    if (!TakePoint(kCalibrationRefused, x, y, analysis)) return;
    double X = 0, Y = 0;
    // Both branches bring the point to the form the calibration expects: a raw sample is centred,
    // a processed point has the rotation taken back with the current record.
    if (analysis) {
        vz::DopCentred(x, y, rec, X, Y);
    } else {
        vz::DopUnrotate(x, y, rec, X, Y);
    }
    const vz::DopMaximumResult r = vz::DopCalibrateByMaximum(X, Y, rec.NomZazor);
    // A signal that is too small leaves the coefficient and shift as they were.
    if (r.tooSmall) {
        vz::ShowMessage(kTooSmall, vz::MsgIcon::Stop);
        return;
    }
    rec.DopKoef = r.koef;
    rec.DopSdvig = r.sdvig;
    // Only these two fields changed, so only their display members are derived again.
    coefficient = rec.DopKoef / 1000.0;
    shift = rec.DopSdvig;
    UpdateControls();
    Finish();
}
