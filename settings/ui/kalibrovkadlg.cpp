/*
 * Edits each channel's gain and phase shift and the reference amplitude and phase, and computes
 * gain and shift from a recorded signal. Gain and shift are read from row 0 of tables at the
 * channel's entry, while the references sit in entry 0 of the current method's row. Values travel
 * from the tables through UpdatePage into the page's fields and through UpdateControls into the
 * widgets; the edit and spin handlers go the other way. OnCalibrate first checks that it can
 * measure, then clears centring offsets, reads the marked span once and runs CalibratePhase before
 * CalibrateGain for each channel.
 */
#include "settings/ui/kalibrovkadlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "platform/numtext.h"
#include "settings/calibration.h"
#include "settings/pagevalues.h"
#include "settings/settingshooks.h"
#include "settings/ui/centredlg.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "settings/ui/valueedit.h"

namespace {
// The index in this list is the value of method and also the row of tables, so kMethodCaptions and
// the branches on 0, 1 and 2 must keep the same order.
const char* const kMethods[] = {"По метке", "От пика до пика", "По максимуму"};
const char* const kMethodCaptions[] = {"Метка", "От пика до пика", "Максимальный сигнал"};
constexpr const char* kNoData = "Калибровка не возможна!\nОтсутствуют данные контроля";
constexpr const char* kNoPlane = "Калибровка не возможна!\nНеобходимо открыть окно комплексной плоскости";
constexpr const char* kWrongChannel = "Калибровка не возможна!\nКанал должен быть выбран на комплексной плоскости";
constexpr const char* kNoMarker = "Калибровка не возможна!\nМетка не выбрана";
constexpr const char* kSpanTooLong =
    "Калибровка не возможна!\nСлишком длинный участок записи: сузьте его или увеличьте сжатие временной развертки";
// The most that peak-to-peak and maximum measure, as thinned frames.
constexpr int64_t kMeasuredSpanBytes = int64_t{1} << 28;
// A marker at exactly this point counts as not chosen; calibration by marker compares the host's
// marker with it and refuses on a match.
const QPoint kNoMarkerPoint(-6, -6);

// The fallback serves when no hook is installed. The hook's answer is passed on unchecked, so a
// caller that uses it as an index or size has to limit it. Kind 1 gives the channels stored in a
// frame, kind 2 those offered on the page.
int Count(int kind, int fallback) {
    const auto& count = vz::Hooks().channelCount;
    return count ? count(kind) : fallback;
}
}  // namespace

// Builds the widgets, then wires them. For an edit, textEdited stores a limited value in the
// tables but leaves the typed text alone, focusLost brings the shown value into range, and a spin
// step does both at once. Rewriting the text on each keystroke would disturb half-typed numbers.
CKalibrovkaDlg::CKalibrovkaDlg(QWidget* parent) : CSettingsPage(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Режим", this));
    m_cbMethod = new QComboBox(this);
    m_cbMethod->setObjectName("Method");
    for (const char* m : kMethods) m_cbMethod->addItem(m);
    top->addWidget(m_cbMethod);
    top->addWidget(new QLabel("Канал", this));
    m_cbChannel = new QComboBox(this);
    m_cbChannel->setObjectName("Channel");
    top->addWidget(m_cbChannel);
    top->addStretch(1);
    layout->addLayout(top);

    auto* signal = new QGroupBox("Сигнал", this);
    auto* sg = new QGridLayout(signal);
    m_edKoef = AddEdit(sg, 0, 0, "Коэффициент", "Koef", &m_spKoef);
    m_edKoef->SetDigitsOnly(true);  // digits only from the keyboard
    m_btReset = AddButton(sg, 0, 3, "Сброс", "Reset");
    m_edSdvig = AddEdit(sg, 1, 0, "Сдвиг", "Sdvig", &m_spSdvig);
    m_btResetAll = AddButton(sg, 1, 3, "Сброс всех", "ResetAll");
    layout->addWidget(signal);

    m_gbMethod = new QGroupBox(kMethodCaptions[1], this);
    auto* mg = new QGridLayout(m_gbMethod);
    m_edAmplitude = AddEdit(mg, 0, 0, "Амплитуда", "Amplitude", &m_spAmplitude);
    m_chCalibrateGain = AddCheck(mg, 0, 3, "Калибровать", "CalibrateGain");
    m_edPhase = AddEdit(mg, 1, 0, "Фаза", "Phase", &m_spPhase);
    m_chCalibratePhase = AddCheck(mg, 1, 3, "Калибровать", "CalibratePhase");
    m_chShowMarker = AddCheck(mg, 2, 0, "Показать метку", "ShowMarker", 2);
    m_btMethodReset = AddButton(mg, 2, 3, "Сброс", "MethodReset");
    layout->addWidget(m_gbMethod);
    m_btCalibrate = new QPushButton("Провести калибровку", this);
    m_btCalibrate->setObjectName("Calibrate");
    // Inside a dialog an auto-default button reacts to Enter, so confirming a typed number could
    // otherwise start a calibration.
    m_btCalibrate->setAutoDefault(false);
    layout->addWidget(m_btCalibrate);
    layout->addStretch(1);
    // The channels take indexes 0 to channelCount - 1, which leaves index channelCount for "все";
    // Entry and UpdatePage rely on that order. OnInitDialog fills the list again once the host can
    // give its count.
    for (int i = 1; i <= channelCount; ++i) m_cbChannel->addItem(QString::number(i));
    m_cbChannel->addItem("все");

    connect(m_cbMethod, &QComboBox::activated, this, [this](int index) {
        vz::SettingsHost* plane = ActivePlane();
        if (plane && showMarker) plane->ShowActivePlaneMarker(true);
        // method indexes tables directly in the handlers, so it has to stay within the three rows.
        method = std::clamp(index, 0, 2);
        UpdateMethodControls();
        UpdatePage(channelIndex, method);
    });
    connect(m_cbChannel, &QComboBox::activated, this, [this](int index) {
        vz::SettingsHost* plane = ActivePlane();
        const bool marker = method == 0 && plane && showMarker;
        if (marker) plane->ShowActivePlaneMarker(true);
        channelIndex = std::clamp(index, 0, channelCount);
        UpdatePage(channelIndex, method);
        UpdateMethodControls();
        if (marker) plane->ShowActivePlaneMarker(true);
    });
    connect(m_edAmplitude, &QLineEdit::textEdited, this, [this] { OnChangeReferenceAmplitude(); });
    connect(m_edAmplitude, &CValueEdit::focusLost, this, [this] {
        OnChangeReferenceAmplitude();
        UpdateControls();
    });
    connect(m_spAmplitude, &CSpinButton::stepped, this, [this](int step) {
        // The step starts from the shown text, not from the counts, so that repeated steps move by
        // even tenths: a shown 1.5 asks for 1.6. Text and counts then come from the same
        // conversion and cannot drift apart. Unreadable text counts as 0.
        const double shown = vz::ParseDecimal(ampText).value_or(0) + step * 0.1;
        const vz::ReferenceAmplitude r = vz::ReferenceFromShown(shown);
        ampText = r.text;
        refAmplitude = r.counts;
        tables[method][0].amp = refAmplitude;
        UpdateControls();
        Marker();
    });
    connect(m_edPhase, &QLineEdit::textEdited, this, [this] { OnPhaseChanged(); });
    connect(m_edPhase, &CValueEdit::focusLost, this, [this] {
        // While the user types, phase may be out of range although the table already holds the
        // limited value. With phase at 200 the table has 180, and leaving the edit brings phase
        // and text to 180 as well.
        const int32_t clamped = std::clamp(phase, -180, 180);
        if (clamped != phase) {
            phase = clamped;
            UpdateControls();
        }
        tables[method][0].phase = phase;
        Marker();
    });
    connect(m_spPhase, &CSpinButton::stepped, this, [this](int step) {
        // The phase stops at the ends and does not wrap: a step up from 180 stays at 180.
        phase = std::clamp(phase + step, -180, 180);
        tables[method][0].phase = phase;
        UpdateControls();
        Marker();
    });
    connect(m_edSdvig, &QLineEdit::textEdited, this, [this] { OnSdvigChanged(); });
    connect(m_edSdvig, &CValueEdit::focusLost, this, [this] {
        const int32_t clamped = std::clamp(shift, -180, 180);
        if (clamped != shift) {
            shift = clamped;
            UpdateControls();
        }
        tables[0][Entry()].sdvig = shift;
    });
    connect(m_spSdvig, &CSpinButton::stepped, this, [this](int step) {
        shift = std::clamp(shift + step, -180, 180);
        // Gain and shift are kept in row 0 whichever method is selected; only the reference
        // amplitude and phase have a row for each method.
        tables[0][Entry()].sdvig = shift;
        UpdateControls();
        Apply();
    });
    connect(m_edKoef, &QLineEdit::textEdited, this, [this] { OnKoefChanged(); });
    connect(m_edKoef, &CValueEdit::focusLost, this, [this] {
        const double clamped = std::clamp(coefficient, 0.001, 30.0);
        if (clamped != coefficient) {
            coefficient = clamped;
            UpdateControls();
        }
        tables[0][Entry()].koef = vz::GainFromShown(coefficient);
    });
    connect(m_spKoef, &CSpinButton::stepped, this, [this](int step) {
        // Rounding to the three shown digits keeps binary fractions from piling up over many
        // steps. The limits apply before rounding, so 29.995 plus a step gives 30, and one step up
        // from the lower limit gives 0.011.
        coefficient = vz::RoundShown(std::clamp(coefficient + step * 0.01, 0.001, 30.0), 3);
        tables[0][Entry()].koef = vz::GainFromShown(coefficient);
        UpdateControls();
        Apply();
    });
    connect(m_btReset, &QPushButton::clicked, this, [this] {
        // The stored gain is in thousandths, so 1000 means 1. The entry is cleared in all three
        // rows, although the page shows gain and shift from row 0 only; the references stay.
        const int c = Entry();
        for (auto& table : tables) {
            table[c].sdvig = 0;
            table[c].koef = 1000;
        }
        UpdatePage(channelIndex, method);
        Finish();
    });
    connect(m_btResetAll, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_btMethodReset, &QPushButton::clicked, this, [this] {
        refAmplitude = 0;
        ampText = "0,000";
        // Only the references of the current method go back to 0; the gain and shift of the
        // channels are untouched.
        tables[method][0].amp = tables[method][0].phase = 0;
        phase = 0;
        UpdateControls();
        vz::SettingsHost* plane = ActivePlane();
        if (method == 0 && plane) {
            const QRect c = plane->ActivePlaneClientRect();
            // Zero amplitude belongs in the centre. For a client height of 290 this gives y = 150,
            // the same pixel PlaceReferenceMarker reaches with its rectangle made 11 pixels
            // taller.
            plane->DrawActivePlaneMarker(c.width() / 2, (c.height() + 10) / 2);
        }
    });
    connect(m_chCalibratePhase, &QCheckBox::clicked, this, [this] {
        // The stored flag decides, not the state of the box: the click flips the flag and
        // UpdateControls then sets the box from it.
        calibratePhase = calibratePhase ? 0 : 1;
        UpdateControls();
    });
    connect(m_chCalibrateGain, &QCheckBox::clicked, this, [this] {
        calibrateGain = calibrateGain ? 0 : 1;
        UpdateControls();
    });
    connect(m_chShowMarker, &QCheckBox::clicked, this, [this] {
        vz::SettingsHost* plane = ActivePlane();
        if (!plane) {
            // The click has already changed the box, so it must be set back to showMarker when
            // there is no plane to act on.
            UpdateControls();
            return;
        }
        showMarker = showMarker ? 0 : 1;
        UpdateControls();
        // The argument is inverted: true goes with switching the marker off, just as OnShowWindow
        // passes true when the page is hidden.
        plane->ShowActivePlaneMarker(!showMarker);
    });
    connect(m_btCalibrate, &QPushButton::clicked, this, [this] { OnCalibrate(); });
}

void CKalibrovkaDlg::OnInitDialog() {
    // The limit of 15 keeps channel indexes within 0 to 14, so entry 15 stays free for "все".
    if (MainFrame()) channelCount = std::clamp(Count(2, 15), 0, 15);
    m_cbChannel->clear();
    for (int i = 1; i <= channelCount; ++i) m_cbChannel->addItem(QString::number(i));
    m_cbChannel->addItem("все");
    channelIndex = std::clamp(channelIndex, 0, channelCount);
    method = 1;
    UpdateMethodControls();
    UpdatePage(channelIndex, method);
    // Set last, because OnShowWindow ignores show and hide events until the list and the values
    // are ready.
    windowFlag = 1;
}

void CKalibrovkaDlg::showEvent(QShowEvent* event) {
    CSettingsPage::showEvent(event);
    OnShowWindow(true);
}

void CKalibrovkaDlg::hideEvent(QHideEvent* event) {
    CSettingsPage::hideEvent(event);
    OnShowWindow(false);
}

void CKalibrovkaDlg::OnShowWindow(bool shown) {
    if (!windowFlag) return;
    if (vz::SettingsHost* plane = ActivePlane()) {
        if (showMarker && method == 0) plane->ShowActivePlaneMarker(!shown);
        if (shown) UpdateMethodControls();
    }
    // The calibration button depends on AnalysisMode(), which may have changed while the page was
    // hidden, so the controls are brought up to date even without a plane.
    UpdateMethodControls();
}

// With 8 channels, index 3 gives entry 3, while index 8, "все", gives entry 15 and not 8.
int CKalibrovkaDlg::Entry() const { return channelIndex >= channelCount ? 15 : std::clamp(channelIndex, 0, 16); }

// The result is the main frame itself, through which the active plane is reached, so a non-null
// pointer also means that plane 1 to 4 is active and open. Handlers ask anew each time, since the
// user can close or change the plane between two actions.
vz::SettingsHost* CKalibrovkaDlg::ActivePlane() const {
    vz::SettingsHost* f = MainFrame();
    if (!f || f->ActivePlaneNumber() < 1 || f->ActivePlaneNumber() > 4) return nullptr;
    return f->ActivePlaneOpen() ? f : nullptr;
}

// Loads the fields from the tables without touching channelIndex or method. The calibration can
// therefore pass each channel in turn while the combo box keeps the user's choice.
void CKalibrovkaDlg::UpdatePage(int channel, int m) {
    m = std::clamp(m, 0, 2);
    const int c = channel == channelCount ? 15 : std::clamp(channel, 0, 16);
    refAmplitude = tables[m][0].amp;
    ampText = vz::ReferenceText(refAmplitude);
    phase = tables[m][0].phase;
    shift = tables[0][c].sdvig;
    coefficient = tables[0][c].koef / 1000.0;
    // The displays are redrawn once control returns to the event loop: the
    // complex plane calls this page from inside its own paint.
    if (AnalysisMode() && vz::Hooks().redrawUnwrappers && !m_redrawPending) {
        // Calls made before the timer fires share one redraw, for example the many calls while all
        // channels are calibrated.
        m_redrawPending = true;
        QTimer::singleShot(0, this, [this] {
            m_redrawPending = false;
            const auto& hooks = vz::Hooks();
            // The mode or the hook may have changed between queuing and running, so both are
            // tested again. Since the page is the timer's context object, nothing runs after the
            // page is destroyed.
            if (!AnalysisMode() || !hooks.redrawUnwrappers) return;
            hooks.redrawUnwrappers(0, 0);
            hooks.redrawUnwrappers(5, 0);
        });
    }
    UpdateControls();
}

// Setting the combo boxes and check boxes here does not run their handlers, because Qt emits
// activated and clicked for user actions, not for setCurrentIndex or setChecked. Connecting them
// to currentIndexChanged or toggled would feed the page's own updates back into it.
void CKalibrovkaDlg::UpdateControls() {
    if (!m_edKoef) return;
    m_cbMethod->setCurrentIndex(std::clamp(method, 0, 2));
    if (channelIndex < m_cbChannel->count()) m_cbChannel->setCurrentIndex(channelIndex);
    m_edKoef->SetShown(Num(coefficient, 3));
    m_edSdvig->SetShown(QString::number(shift));
    m_edAmplitude->SetShown(QString::fromStdString(ampText));
    m_edPhase->SetShown(QString::number(phase));
    m_chCalibratePhase->setChecked(calibratePhase);
    m_chCalibrateGain->setChecked(calibrateGain);
    m_chShowMarker->setChecked(showMarker);
}

void CKalibrovkaDlg::UpdateMethodControls() {
    if (!m_edKoef) return;
    for (QWidget* w : {static_cast<QWidget*>(m_edAmplitude), static_cast<QWidget*>(m_edPhase),
                       static_cast<QWidget*>(m_edSdvig), static_cast<QWidget*>(m_edKoef),
                       static_cast<QWidget*>(m_btResetAll)})
        w->setEnabled(true);
    m_btCalibrate->setEnabled(AnalysisMode());
    const int m = std::clamp(method, 0, 2);
    m_chShowMarker->setEnabled(m == 0);
    m_gbMethod->setTitle(kMethodCaptions[m]);
}

void CKalibrovkaDlg::OnReset() {
    // Entry 15 is included, so the values for "все" are reset together with those of the channels.
    // Reference amplitudes and phases stay as they are.
    for (auto& table : tables)
        for (int c = 0; c <= 15; ++c) {
            table[c].sdvig = 0;
            table[c].koef = 1000;
        }
    UpdatePage(channelIndex, method);
    Finish();
}

// ----- the edits -----

void CKalibrovkaDlg::OnKoefChanged() {
    // Text that does not parse counts as the smallest gain, 0.001. The field keeps the value as
    // typed and only the table gets the limited one: typing 45 stores a gain of 30, and the field
    // follows when the edit loses focus.
    coefficient = vz::ParseTypedValue(TextOf(m_edKoef), false).value_or(0.001);
    tables[0][Entry()].koef = vz::GainFromShown(std::clamp(coefficient, 0.001, 30.0));
    Apply();
}

void CKalibrovkaDlg::OnSdvigChanged() {
    shift = vz::StoredFromShown(vz::ParseTypedValue(TextOf(m_edSdvig), true).value_or(0));
    tables[0][Entry()].sdvig = std::clamp(shift, -180, 180);
    Apply();
}

void CKalibrovkaDlg::OnPhaseChanged() {
    phase = vz::StoredFromShown(vz::ParseTypedValue(TextOf(m_edPhase), true).value_or(0));
    // Entry 0 is used and not Entry(), because a method has one reference for all channels.
    tables[method][0].phase = std::clamp(phase, -180, 180);
    Marker();
}

void CKalibrovkaDlg::OnChangeReferenceAmplitude() {
    const double shown = vz::ParseTypedValue(TextOf(m_edAmplitude), false).value_or(0);
    const vz::ReferenceAmplitude r = vz::ReferenceFromShown(shown);
    ampText = r.text;
    refAmplitude = r.counts;
    tables[method][0].amp = refAmplitude;
    Marker();
}

void CKalibrovkaDlg::Marker() {
    if (method == 0) PlaceReferenceMarker(tables[0][0].amp, channelIndex);
}

// Turns the reference of method 0 from amplitude and phase into a pixel. It returns false when no
// plane number from 1 to 4 is active, but true when that plane is merely closed and nothing was
// drawn. The channel is ignored, as the reference is common to all.
bool CKalibrovkaDlg::PlaceReferenceMarker(int32_t amplitude, int) {
    vz::SettingsHost* f = MainFrame();
    if (!f || f->ActivePlaneNumber() < 1 || f->ActivePlaneNumber() > 4) return false;
    vz::SettingsHost* plane = ActivePlane();
    if (!plane) return true;
    const int scale = f->CurrentRangeScale();
    QRect c = plane->ActivePlaneClientRect();
    c.setTop(c.top() - 30);
    c.setBottom(c.bottom() - 19);
    const double cx = c.width() / 2.0, cy = c.height() / 2.0;
    const double h = c.height() - 60;
    // For a client area 400 wide and 349 high the adjusted height is 360 and h is 300. Amplitude
    // 8192 at scale 4 then gives r = 150, and with phase 90 the marker lands at (200, 30).
    // Subtracting the sine makes angles grow anticlockwise, since pixel y runs downwards.
    const double r = amplitude * h * scale / 65536.0;
    const double theta = tables[0][0].phase * 3.141592653589793 / 180.0;
    plane->DrawActivePlaneMarker(static_cast<int>(std::trunc(r * std::cos(theta) + cx)),
                                 static_cast<int>(cy - std::trunc(r * std::sin(theta))));
    return true;
}

// ----- the calibration -----

QPoint CKalibrovkaDlg::CurrentPoint(int channel, bool rotateDopChan) {
    // Outside analysis mode the host's live point is returned; in analysis mode the middle frame
    // of the marked span is read from the recording. Without a main frame or an acquisition object
    // the result is (0, 0).
    vz::SettingsHost* f = MainFrame();
    if (!f) return {};
    if (!f->InAnalysisMode()) return f->ChannelPoint(channel);
    SysConfiguration cfg{};
    if (f->SettingsFrame() && f->SettingsFrame()->Sheet()) f->SettingsFrame()->Sheet()->GetSysConfig(cfg);
    const auto span = f->MarkedSpan();
    // Widened to 64 bits so that the sum of two large frame numbers cannot overflow. A span from
    // 100 to 201 gives frame 150.
    const int64_t m = (static_cast<int64_t>(span.first) + span.second) / 2;
    const int n = Count(1, 16);
    cfg.DopChan.GapKorrKoef = 1000;
    CAcquisition* acquisition = f->AcquisitionObject();
    if (!acquisition) return {};
    // The raw samples of the recording (the temporary file), turned once by
    // the configuration; the processed display file holds them turned
    // already, and turning those again would count centre and gain twice.
    if (cfg.DopChan.DopVklKorr && CurrentChannelLayout.DopChan == 1) {
        // The y value of the additional pair in the same frame decides the gap correction.
        // rotateDopChan only changes how this one sample is read: CalibrateGain passes true and
        // CalibratePhase false, while the channel's own sample is read the same way for both.
        const int index = vz::FrameValueIndex(m, n, vz::DopChanPairIndex(n));
        const int y = rotateDopChan ? acquisition->ReadTempSamples(index, 1).y
                                    : acquisition->ReadTempSamples(index, 0).y;
        cfg.DopChan.GapKorrKoef = f->CorrectGap(y);
    }
    const SamplePair s = acquisition->ReadTempSamples(vz::FrameValueIndex(m, n, channel), 0);
    return f->RotatedChannel(s.x, s.y, channel, cfg);
}

CKalibrovkaDlg::SpanRead CKalibrovkaDlg::ReadSpan() {
    m_span.clear();
    m_spanFrames = 0;
    vz::SettingsHost* f = MainFrame();
    vz::SettingsHost* plane = ActivePlane();
    const int n = Count(1, 16);
    CAcquisition* acquisition = f ? f->AcquisitionObject() : nullptr;
    if (!f || !plane || !acquisition || n <= 0) return SpanRead::Empty;
    const auto span = f->MarkedSpan();
    // A channel takes three 16-bit values in a frame, so 16 channels make 96 bytes or a stride of
    // 48 values. File positions below count in bytes, buffer positions in strides.
    const int64_t frameBytes = int64_t{6} * n;
    const size_t stride = size_t(3) * static_cast<size_t>(n);
    // A start before the recording is cut to frame 0, and a reversed span becomes empty instead of
    // negative.
    int64_t a = std::max(0, span.first), b = std::max(span.first, span.second);
    // Never more than the processed file holds.
    if (acquisition->m_pSecondTempFile) {
        const int64_t length = acquisition->m_pSecondTempFile->Length();
        if (length >= 0) {
            // Whole frames after the file's header. The max with a keeps b from dropping below the
            // start, so a span beyond the end simply counts as empty.
            const int64_t held = std::max<int64_t>(0, (length - CAcquisition::GetVrnHeaderSize()) / frameBytes);
            b = std::min(b, std::max(a, held));
        }
    }
    const int64_t frames = b - a;
    if (frames <= 0) return SpanRead::Empty;
    // The plane keeps two frames of every whole group of 2c, or every frame.
    const int c = plane->ActivePlaneCompression();
    const int64_t group = c <= 1 ? 1 : int64_t{2} * c;
    // At compression 10 a group is 20 frames: a span of 1015 frames has 50 whole groups and keeps
    // 100 frames, and the last 15 frames give nothing.
    const int64_t kept = c <= 1 ? frames : frames / group * 2;
    // The second test is needed because ReadTempFrames takes its position as an int. With 96-byte
    // frames the span may end at frame 22369621 at the latest.
    if (kept * frameBytes > kMeasuredSpanBytes || b * frameBytes > INT32_MAX) return SpanRead::TooLong;
    if (c <= 1 ? kept < 2 * c : kept == 0) return SpanRead::Empty;
    // About 4 MiB at a time, rounded down to whole groups so that no group is split between two
    // reads: 96-byte frames at compression 10 give 43680 frames. A group larger than that is still
    // read whole.
    const int64_t pieceFrames = std::max<int64_t>(1, (int64_t{4} << 20) / frameBytes / group) * group;
    try {
        m_span.assign(static_cast<size_t>(kept) * stride, 0);
        std::vector<int16_t> piece(static_cast<size_t>(pieceFrames) * stride);
        for (int64_t done = 0; done < frames && m_spanFrames < kept;) {
            const int64_t want = std::min(pieceFrames, frames - done);
            int got = acquisition->ReadTempFrames(piece.data(), static_cast<int>((a + done) * frameBytes),
                                                  static_cast<int>(want * frameBytes), 1);
            // The copy and the loop depend on this count, so a negative or too large answer is
            // brought into range first.
            got = std::clamp<int>(got, 0, static_cast<int>(want));
            // The plane thins the frames in place and returns how many remain at the front of
            // piece.
            const int out = c <= 1 ? got : plane->DecimateForActivePlane(piece.data(), got);
            // m_span was sized for kept frames, so whatever the plane returns beyond that is
            // dropped instead of written past the end.
            const int room = static_cast<int>(kept) - m_spanFrames;
            std::copy_n(piece.data(), static_cast<size_t>(std::clamp(out, 0, room)) * stride,
                        m_span.data() + static_cast<size_t>(m_spanFrames) * stride);
            m_spanFrames += std::clamp(out, 0, room);
            done += got;
            if (got < want) break;  // the file ends here
        }
    } catch (const std::bad_alloc&) {
        ReleaseSpan();
        return SpanRead::TooLong;
    }
    if (c <= 1 && m_spanFrames < 2 * c) m_spanFrames = 0;  // as the plane thins a short span
    return m_spanFrames > 0 ? SpanRead::Measured : SpanRead::Empty;
}

bool CKalibrovkaDlg::TakeSpan() {
    if (m_spanHeld) return true;
    const SpanRead read = ReadSpan();
    if (read == SpanRead::Measured) return true;
    ReleaseSpan();
    vz::ShowMessage(read == SpanRead::TooLong ? kSpanTooLong : kNoData, vz::MsgIcon::Stop);
    return false;
}

// Does nothing while OnCalibrate holds the span, which lets CalibrateGain and CalibratePhase
// release it without knowing who read it. The swap returns the memory, up to 256 MiB, where
// clear() would keep it reserved.
void CKalibrovkaDlg::ReleaseSpan() {
    if (m_spanHeld) return;
    std::vector<int16_t>().swap(m_span);
    m_spanFrames = 0;
}

// Derives the new gain from the present one, a wanted amplitude and a measured one. By marker, the
// wanted value is the marker's distance from the origin in counts and the measured one that of the
// current point; otherwise they are the method's reference amplitude and the result of the plane's
// search.
bool CKalibrovkaDlg::CalibrateGain(int k) {
    vz::SettingsHost* plane = ActivePlane();
    vz::SettingsHost* f = MainFrame();
    if (!plane || !f) {
        vz::ShowMessage(kWrongChannel, vz::MsgIcon::Stop);
        return false;
    }
    CalibrationEntry& e = tables[0][std::clamp(k, 0, 16)];
    if (method == 0) {
        const QPoint p = CurrentPoint(k, true);
        const double ax = static_cast<int16_t>(p.x()), ay = static_cast<int16_t>(p.y());
        const double a = std::trunc(std::sqrt(ax * ax + ay * ay));
        const QPoint marker = f->CalibrationMarker();
        if (marker == kNoMarkerPoint) {
            vz::ShowMessage(kNoMarker, vz::MsgIcon::Stop);
            return false;
        }
        const QPoint q = f->PlaneCounts(marker, f->ActivePlaneNumber());
        const double qx = std::abs(q.x()), qy = std::abs(q.y());
        e.koef = vz::CalibratedGain(e.koef, std::trunc(std::sqrt(qx * qx + qy * qy)), a);
    } else if (method == 1 || method == 2) {
        if (!TakeSpan()) return false;
        const int ch = std::clamp(k, 0, 15);
        double measured = 0;  // a span without signal measures 0: the gain goes back to 1
        if (method == 1) {
            const vz::SettingsHost::PlaneSearch found = plane->ActivePlanePeakToPeak(m_span.data(), m_spanFrames, ch);
            // The distance of the two peaks in counts, not the read-out's millivolts.
            const double dx = found.peak2.x() - found.peak1.x();
            const double dy = found.peak2.y() - found.peak1.y();
            // Peaks at (-300, -400) and (300, 400) measure 1000, while the maximum method would
            // take the distance of a single peak from the origin.
            if (found.found) measured = std::sqrt(dx * dx + dy * dy);
        } else {
            const vz::SettingsHost::PlaneSearch found = plane->ActivePlaneMaxPoint(m_span.data(), m_spanFrames, ch);
            const double x = found.peak1.x(), y = found.peak1.y();
            if (found.found) measured = std::sqrt(x * x + y * y);
        }
        ReleaseSpan();
        e.koef = vz::CalibratedGain(e.koef, tables[method][0].amp, measured);
    } else {
        return false;
    }
    UpdatePage(k, method);
    return true;
}

bool CKalibrovkaDlg::CalibratePhase(int k) {
    vz::SettingsHost* plane = ActivePlane();
    vz::SettingsHost* f = MainFrame();
    if (!plane || !f) {
        vz::ShowMessage(kWrongChannel, vz::MsgIcon::Stop);
        return false;
    }
    CalibrationEntry& e = tables[0][std::clamp(k, 0, 16)];
    if (method == 0) {
        const QPoint p = CurrentPoint(k, false);
        // The point is converted to pixels so that its angle is comparable with the marker's,
        // which is known in pixels.
        const int32_t x = plane->ActivePlaneValueToPixels(static_cast<int16_t>(p.x()));
        const int32_t y = plane->ActivePlaneValueToPixels(static_cast<int16_t>(p.y()));
        const int32_t alpha = vz::CalibrationAngle(x, y);
        const QPoint marker = f->CalibrationMarker();
        if (marker == kNoMarkerPoint) {
            vz::ShowMessage(kNoMarker, vz::MsgIcon::Stop);
            return false;
        }
        QRect c = plane->ActivePlaneClientRect();
        c.setBottom(c.bottom() + 19);
        const int32_t beta = vz::CalibrationAngle(marker.x() - c.width() / 2, marker.y() - c.height() / 2);
        // The shift changes by the angle still missing between point and marker: with a shift of
        // 10, the point at 50 and the marker at 90, it becomes 50 before wrapping.
        e.sdvig = vz::WrapDegreesOnce(e.sdvig - (alpha - beta));
    } else if (method == 1 || method == 2) {
        // OnCalibrate reads the span in advance for the phase under the same condition, so the two
        // tests have to change together.
        if (!f->InAnalysisMode()) return false;
        if (!TakeSpan()) return false;
        const int ch = std::clamp(k, 0, 15);
        const vz::SettingsHost::PlaneSearch found =
            method == 1 ? plane->ActivePlanePeakToPeak(m_span.data(), m_spanFrames, ch)
                        : plane->ActivePlaneMaxPoint(m_span.data(), m_spanFrames, ch);
        // Released before the test below, so that the early return does not leave the span in
        // memory.
        ReleaseSpan();
        // A span without signal has no phase: the shift stays.
        if (!found.found) return false;
        const QPoint r = found.result;
        if (method == 1) {
            // The channel is centred on the midpoint of the two peaks first.
            CSystemConfigDlg* sheet = f->SettingsFrame() ? f->SettingsFrame()->Sheet() : nullptr;
            if (sheet) {
                CCentreDlg& centring = sheet->m_CentreDlg;
                // Peaks at (100, 40) and (300, -20) make (200, 10) the new centre.
                centring.target = CfgPoint{(found.peak1.x() + found.peak2.x()) / 2,
                                           (found.peak1.y() + found.peak2.y()) / 2};
                // The centring page is driven through its own fields, so the user's selected
                // channel is saved here and put back after the call.
                const int selected = centring.selectedChannel;
                centring.selectedChannel = k;
                centring.CentreChannel();
                centring.selectedChannel = selected;
                centring.target = CfgPoint{-5, -5};
            }
        }
        e.sdvig = vz::CalibratedShift(e.sdvig, r.y(), tables[method][0].phase);
    } else {
        return false;
    }
    UpdatePage(k, method);
    return true;
}

void CKalibrovkaDlg::OnCalibrate() {
    vz::SettingsHost* f = MainFrame();
    if (!f) return;
    const bool all = channelIndex >= channelCount;
    const int c = all ? 15 : channelIndex;
    CAcquisition* acq = f->AcquisitionObject();
    if (!acq || !acq->m_pSecondTempFile || !acq->m_pSecondTempFile->IsOpen()) {
        vz::ShowMessage(kNoData, vz::MsgIcon::Stop);
        return;
    }
    if (!f->IsAcquiring() && !f->InAnalysisMode()) return;
    // Everything is checked before anything changes.
    vz::SettingsHost* plane = ActivePlane();
    if (!plane) {
        vz::ShowMessage(kNoPlane, vz::MsgIcon::Stop);
        return;
    }
    if (!all) {
        const int planeIndex = std::clamp(f->ActivePlaneNumber() - 1, 0, 3);
        // The plane counts its main channel from 1 and channelIndex from 0: index 2 needs main
        // channel 3. For "все" no match is required.
        if (f->PlaneMainChannel(planeIndex) != channelIndex + 1) {
            vz::ShowMessage(kWrongChannel, vz::MsgIcon::Stop);
            return;
        }
    }
    if (method == 0 && f->CalibrationMarker() == kNoMarkerPoint) {
        vz::ShowMessage(kNoMarker, vz::MsgIcon::Stop);
        return;
    }
    const int n = std::clamp(Count(2, 15), 0, 15);
    // The offsets of the calibrated channels go, so that they do not move the
    // measured points.
    CSystemConfigDlg* sheet = f->SettingsFrame() ? f->SettingsFrame()->Sheet() : nullptr;
    // Sized from smesh itself, so the copies cannot overrun if that array changes. All offsets are
    // saved, even when one channel is calibrated, and they are restored only if the span is
    // refused.
    CfgPoint offsets[std::extent_v<decltype(CentrePageData::smesh)>] = {};
    if (sheet) {
        CCentreDlg& centring = sheet->m_CentreDlg;
        std::copy(std::begin(centring.smesh), std::end(centring.smesh), std::begin(offsets));
        if (all) {
            for (int k = 0; k < n; ++k) centring.smesh[k] = CfgPoint{};
        } else {
            centring.smesh[c] = CfgPoint{};
        }
        if (centring.windowFlag) centring.SelectChannel(centring.selectedChannel);
    }
    if (f->InAnalysisMode()) {
        // Redrawn at once and not queued as in UpdatePage, because the measurement follows
        // immediately and has to work without the old offsets.
        f->RedrawDisplays(0, 0);
        f->RedrawDisplays(5, 0);
    }
    // Peak-to-peak and maximum measure the span once for every channel, as
    // the plane thins it now; a span that cannot be measured is refused
    // before any channel changes, and the offsets come back.
    if ((method == 1 || method == 2) && (calibrateGain || (calibratePhase && f->InAnalysisMode()))) {
        if (!TakeSpan()) {
            if (sheet) {
                CCentreDlg& centring = sheet->m_CentreDlg;
                std::copy(std::begin(offsets), std::end(offsets), std::begin(centring.smesh));
                if (centring.windowFlag) centring.SelectChannel(centring.selectedChannel);
            }
            return;
        }
        // Set only after the read, since TakeSpan returns at once when the span is marked as held
        // and would leave the buffer empty.
        m_spanHeld = true;
    }
    // Two steps for each channel, phase and gain: the channel with index 3 shows positions 6 and
    // 7.
    f->ShowProgress("Калибровка сигнала", 2 * n, 0);
    // Stays 0 until all channels are done and returns to 1 before Finish. A new early return in
    // between would also have to restore it, end the progress display and release the span.
    if (f->SettingsFrame()) f->SettingsFrame()->m_bReprocess = 0;
    if (all) {
        for (int k = 0; k < n; ++k) {
            f->SetProgressPosition(2 * k);
            // The results are not used, so a channel whose phase cannot be found does not stop the
            // others.
            if (calibratePhase) CalibratePhase(k);
            f->SetProgressPosition(2 * k + 1);
            if (calibrateGain) CalibrateGain(k);
        }
        // The calls in the loop left the last channel's values in the fields; this brings back
        // those of the selected entry.
        UpdatePage(channelIndex, method);
    } else {
        if (calibratePhase) CalibratePhase(c);
        f->SetProgressPosition(n);
        if (calibrateGain) CalibrateGain(c);
    }
    // Cleared first, because ReleaseSpan keeps the buffer while the flag is set.
    m_spanHeld = false;
    ReleaseSpan();
    if (f->SettingsFrame()) f->SettingsFrame()->m_bReprocess = 1;
    f->EndProgress();
    Finish();
}
