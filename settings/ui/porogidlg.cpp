/*
 * Edits a threshold record through a page of fields, check boxes and colour buttons. A user action
 * goes from the control into a shown member, then into `rec`, and then out as clear and redraw
 * requests. The way back is a reload: UpdateZoneValues and UpdateThresholdValues copy `rec` into
 * the shown members, and UpdateControls copies those into the controls. So `rec` has to be written
 * before a reload, or the reload brings the old value back. Threshold changes also end in
 * SchemeFollowsThresholds, which compares the record's Y pair with the last pair written or
 * failed.
 */
#include "settings/ui/porogidlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/message.h"
#include "settings/pagevalues.h"
#include "settings/settingshooks.h"
#include "settings/ui/colorbutton.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/valueedit.h"

namespace {
// Seconds, in the order of the duration index kept in `rec.ZadergkaIndex`: index 1 is 0.5 s, the
// 500 ms of DelayIndexToMs. A new entry also needs the bound of 4 in UpdateControls raised.
const char* const kDurations[] = {"0.01", "0.5", "1.5", "5"};
// Red is the low byte and blue the high one, so 0x00FFFF is red plus green.
constexpr uint32_t kYellow = 0x00FFFF, kRed = 0x0000FF;
}  // namespace

// The handlers hang on `clicked`, `textEdited` and `activated`, which Qt emits for user actions
// and not for setChecked, setText or setCurrentIndex. That lets UpdateControls refill everything
// without setting off the toggles below.
CPorogiDlg::CPorogiDlg(QWidget* parent) : CSettingsPage(parent) {
    auto* layout = new QVBoxLayout(this);

    auto* zone = new QGroupBox("Амплитуднофазовые", this);
    auto* zg = new QGridLayout(zone);
    m_chZoneOn = AddCheck(zg, 0, 0, "Вкл./Выкл.", "ZoneOn", 2);
    m_chInverse = AddCheck(zg, 0, 3, "Инверсная зона", "InverseZone", 2);
    m_edCentreAngle = AddEdit(zg, 1, 0, "Центральный угол", "CentreAngle", &m_spCentreAngle);
    m_edOpening = AddEdit(zg, 1, 3, "Ширина раскрытия", "OpeningWidth", &m_spOpening);
    m_edRadius1 = AddEdit(zg, 2, 0, "Радиус 1", "Radius1", &m_spRadius1);
    m_edRadius2 = AddEdit(zg, 2, 3, "Радиус 2", "Radius2", &m_spRadius2);
    m_btZoneReset = AddButton(zg, 3, 4, "Сброс", "ZoneReset");
    layout->addWidget(zone);

    auto* projection = new QGroupBox("Проекционные", this);
    auto* pg = new QGridLayout(projection);
    m_chProjectionOn = AddCheck(pg, 0, 0, "Вкл./Выкл.", "ProjectionOn", 2);
    m_chHighlight = AddCheck(pg, 0, 4, "Выделять цветом", "Highlight", 3);
    m_edX1 = AddEdit(pg, 1, 0, "Порог X1", "ThresholdX1", &m_spX1);
    m_edY1 = AddEdit(pg, 2, 0, "Порог Y1", "ThresholdY1", &m_spY1);
    m_edX2 = AddEdit(pg, 1, 4, "Порог X2", "ThresholdX2", &m_spX2);
    m_edY2 = AddEdit(pg, 2, 4, "Порог Y2", "ThresholdY2", &m_spY2);
    // Row and column of each button, in the cell after the arrows of X1, Y1, X2 and Y2: AddEdit
    // fills columns 0 to 2 or 4 to 6, which leaves 3 and 7.
    const int colourCells[4][2] = {{1, 3}, {2, 3}, {1, 7}, {2, 7}};
    for (int i = 0; i < 4; ++i) {
        m_btColour[i] = new CColorButton(projection);
        m_btColour[i]->setObjectName(QString("Colour%1").arg(i + 1));
        pg->addWidget(m_btColour[i], colourCells[i][0], colourCells[i][1]);
        connect(m_btColour[i], &CColorButton::colourChosen, this, [this] {
            // The colours must reach the record first; UpdateThresholdValues reloads `m_colours`
            // from it and would otherwise undo the choice.
            TakeColours();
            UpdateThresholdValues(0);
        });
    }
    m_btProjectionReset = AddButton(pg, 3, 5, "Сброс", "ProjectionReset", 2);
    layout->addWidget(projection);

    auto* alarm = new QGroupBox("Сигнализация", this);
    auto* ag = new QGridLayout(alarm);
    m_chAlarm = AddCheck(ag, 0, 0, "Вкл./Выкл.", "AlarmOn");
    ag->addWidget(new QLabel("Длительность", alarm), 0, 1);
    m_cbDuration = new QComboBox(alarm);
    m_cbDuration->setObjectName("Duration");
    for (const char* d : kDurations) m_cbDuration->addItem(d);
    ag->addWidget(m_cbDuration, 0, 2);
    ag->addWidget(new QLabel("c", alarm), 0, 3);
    layout->addWidget(alarm);
    m_chFirstChannel = new QCheckBox("Пороги только по первому каналу", this);
    m_chFirstChannel->setObjectName("FirstChannelOnly");
    layout->addWidget(m_chFirstChannel);
    layout->addStretch(1);

    // The sector zone.
    connect(m_edCentreAngle, &QLineEdit::textEdited, this, [this] { OnAngleChanged(false); });
    connect(m_edCentreAngle, &CValueEdit::focusLost, this, [this] { OnAngleLeft(false); });
    connect(m_spCentreAngle, &CSpinButton::stepped, this, [this](int s) { OnAngleSpin(false, s); });
    connect(m_edOpening, &QLineEdit::textEdited, this, [this] { OnAngleChanged(true); });
    connect(m_edOpening, &CValueEdit::focusLost, this, [this] { OnAngleLeft(true); });
    connect(m_spOpening, &CSpinButton::stepped, this, [this](int s) { OnAngleSpin(true, s); });
    connect(m_edRadius1, &QLineEdit::textEdited, this, [this] { OnRadiusChanged(false); });
    connect(m_edRadius1, &CValueEdit::focusLost, this, [this] { OnRadiusLeft(false); });
    connect(m_spRadius1, &CSpinButton::stepped, this, [this](int s) { OnRadiusSpin(false, s); });
    connect(m_edRadius2, &QLineEdit::textEdited, this, [this] { OnRadiusChanged(true); });
    connect(m_edRadius2, &CValueEdit::focusLost, this, [this] { OnRadiusLeft(true); });
    connect(m_spRadius2, &CSpinButton::stepped, this, [this](int s) { OnRadiusSpin(true, s); });
    connect(m_chInverse, &QCheckBox::clicked, this, [this] {
        // The member is flipped rather than read from the box, so the two agree as long as
        // UpdateControls has shown the member before the click.
        inverseZone = inverseZone ? 0 : 1;
        rec.bInv = inverseZone;
        Clear();
        Redraw();
    });
    connect(m_btZoneReset, &QPushButton::clicked, this, [this] {
        // Clears the geometry alone; the on/off and inverse flags keep their values and are
        // reloaded with it.
        rec.FirstAngle = rec.LastAngle = rec.Radius = rec.Radius2 = 0;
        UpdateZoneValues(0);
    });
    connect(m_chZoneOn, &QCheckBox::clicked, this, [this] {
        zoneOn = zoneOn ? 0 : 1;
        rec.bVkl = zoneOn;
        // The zone and the projection thresholds exclude each other: a click on either switch
        // turns the other off, even when the click switches its own off. Both may be off, but
        // neither click leaves both on.
        projectionOn = rec.PrPorogVkl = 0;
        UpdateControls();
        Redraw();
    });

    // The projection thresholds.
    connect(m_chProjectionOn, &QCheckBox::clicked, this, [this] {
        projectionOn = projectionOn ? 0 : 1;
        rec.PrPorogVkl = projectionOn;
        zoneOn = rec.bVkl = 0;
        UpdateControls();
        Redraw();
    });
    // Both arrays follow the order of Field, since one index picks the edit, its arrows and its
    // field.
    const std::pair<CValueEdit*, Field> edits[] = {
        {m_edX1, Field::X1}, {m_edY1, Field::Y1}, {m_edX2, Field::X2}, {m_edY2, Field::Y2}};
    const CSpinButton* spins[] = {m_spX1, m_spY1, m_spX2, m_spY2};
    for (int i = 0; i < 4; ++i) {
        // Copied into the lambdas by value, because `edits` is gone once the constructor returns.
        const Field f = edits[i].second;
        connect(edits[i].first, &QLineEdit::textEdited, this, [this, f] { OnThresholdChanged(f); });
        connect(edits[i].first, &CValueEdit::focusLost, this, [this, f] { OnThresholdLeft(f); });
        connect(spins[i], &CSpinButton::stepped, this, [this, f](int s) { OnThresholdSpin(f, s); });
    }
    connect(m_btProjectionReset, &QPushButton::clicked, this, [this] {
        rec.PrPorogX = rec.PrPorogY = rec.PrPorogX2 = rec.PrPorogY2 = 0;
        UpdateThresholdValues(0);
    });
    connect(m_chHighlight, &QCheckBox::clicked, this, [this] {
        highlight = highlight ? 0 : 1;
        rec.IsPorogColor = highlight;
        UpdateControls();
        Redraw();
    });

    // The alarm and the first-channel rule.
    connect(m_chAlarm, &QCheckBox::clicked, this, [this] { OnAlarmClicked(); });
    connect(m_cbDuration, &QComboBox::activated, this, [this](int index) {
        // Puts the combo back to the old duration for a moment; the choice survives in `index`,
        // and the second refill shows it.
        UpdateControls();
        durationIndex = index;
        rec.ZadergkaIndex = index;
        UpdateControls();
    });
    connect(m_chFirstChannel, &QCheckBox::clicked, this, [this] {
        firstChannelOnly = firstChannelOnly ? 0 : 1;
        // Flipped apart from the member, so the two stay equal because UpdateThresholdValues
        // loaded one from the other.
        rec.bUseFirstChannel = rec.bUseFirstChannel ? 0 : 1;
        UpdateControls();
        Redraw();
    });
}

void CPorogiDlg::OnInitDialog() {
    // `selectedPlane` has to be set before UpdateZoneValues, whose Clear works out the plane
    // number from it.
    selectedChannel = selectedPlane = durationIndex = 0;
    m_cbDuration->setCurrentIndex(0);
    const uint32_t initial[4] = {kYellow, kYellow, kRed, kRed};
    // These colours last until the next call, which replaces them with the record's own.
    for (int i = 0; i < 4; ++i) ShowColour(i, initial[i]);
    UpdateThresholdValues(0);
    UpdateZoneValues(0);
    windowFlag = 1;
}

void CPorogiDlg::UpdateControls() {
    // The edit pointers are null until the constructor has made them; this one stands for the
    // whole set.
    if (!m_edX1) return;
    m_edCentreAngle->SetShown(QString::number(centreAngle));
    m_edOpening->SetShown(QString::number(openingWidth));
    // Three decimals, matching the rounding of the arrow handlers, so a stepped value is shown in
    // full.
    m_edRadius1->SetShown(Num(radius1, 3));
    m_edRadius2->SetShown(Num(radius2, 3));
    m_edX1->SetShown(Num(x1, 3));
    m_edY1->SetShown(Num(y1, 3));
    m_edX2->SetShown(Num(x2, 3));
    m_edY2->SetShown(Num(y2, 3));
    m_chZoneOn->setChecked(zoneOn);
    m_chInverse->setChecked(inverseZone);
    m_chProjectionOn->setChecked(projectionOn);
    m_chHighlight->setChecked(highlight);
    m_chAlarm->setChecked(alarmOn);
    m_chFirstChannel->setChecked(firstChannelOnly);
    // An index outside 0..3 from the record selects nothing (-1) instead of passing for a valid
    // duration.
    m_cbDuration->setCurrentIndex(durationIndex >= 0 && durationIndex < 4 ? durationIndex : -1);
    for (int i = 0; i < 4; ++i) m_btColour[i]->SetColour(m_colours[i]);
}

// Angles are taken from the record as they are, while radii are converted to shown units. Nothing
// is clamped here: the limits apply when a field is left or stepped.
void CPorogiDlg::UpdateZoneValues(int) {
    centreAngle = rec.FirstAngle;
    openingWidth = rec.LastAngle;
    radius1 = vz::ShownFromMv(rec.Radius);
    radius2 = vz::ShownFromMv(rec.Radius2);
    inverseZone = rec.bInv;
    zoneOn = rec.bVkl;
    Clear();
    UpdateControls();
    RequestRedraw(1);
    RequestRedraw(0);
}

void CPorogiDlg::UpdateThresholdValues(int) {
    x1 = vz::ShownFromMv(rec.PrPorogX);
    y1 = vz::ShownFromMv(rec.PrPorogY);
    x2 = vz::ShownFromMv(rec.PrPorogX2);
    y2 = vz::ShownFromMv(rec.PrPorogY2);
    projectionOn = rec.PrPorogVkl;
    durationIndex = rec.ZadergkaIndex;
    alarmOn = rec.bVklSignalize;
    // Set to 0 whatever the record holds, so a loaded profile cannot turn sorting on.
    sortingOn = sortingAdjacentOn = byThreshold2 = adjacentByThreshold2 = 0;
    adjacentCount = rec.iNumber;
    timeWindow = rec.lTime;
    firstChannelOnly = rec.bUseFirstChannel;
    m_colours[0] = rec.PorogColor1;
    m_colours[1] = rec.PorogColor2;
    m_colours[2] = rec.PorogColor3;
    m_colours[3] = rec.PorogColor4;
    highlight = rec.IsPorogColor;
    UpdateControls();
    RequestRedraw(1);
    RequestRedraw(0);
    // Must follow the load of a new record, since a profile may bring other Y thresholds than the
    // scheme was written for.
    SchemeFollowsThresholds();
}

void CPorogiDlg::Clear() {
    if (AnalysisMode()) return;
    vz::SettingsHost* f = MainFrame();
    // The index counts from 0 and the planes from 1: index 0 asks for plane 1, and index 6 gives
    // 7, which is held to 4.
    const int plane = std::clamp(selectedPlane + 1, 1, 4);
    if (f) f->RequestPlaneClear(plane);
}

void CPorogiDlg::Redraw() {
    RequestRedraw(0);
    RequestRedraw(1);
}

void CPorogiDlg::RequestRedraw(int which) {
    const auto& hooks = vz::Hooks();
    // In analysis mode the redraw goes through the hook, which may be unset. Otherwise it is asked
    // of the main frame as clear requests, and without a frame nothing happens.
    if (AnalysisMode()) {
        if (!hooks.redrawUnwrappers) return;
        if (which == 0) {
            hooks.redrawUnwrappers(1, 1);
        } else {
            hooks.redrawUnwrappers(5, 1);
            hooks.redrawUnwrappers(6, 1);
        }
        return;
    }
    vz::SettingsHost* f = MainFrame();
    if (!f) return;
    if (which == 0) {
        f->RequestPlaneClear(1);
    } else {
        f->RequestTimeSweepClear();
        f->RequestFragmentClear();
    }
}

// ----- the sector zone -----

void CPorogiDlg::OnAngleChanged(bool opening) {
    CValueEdit* edit = opening ? m_edOpening : m_edCentreAngle;
    // Text that does not parse counts as 0. The flag is true for the centre angle, the one value
    // on this page whose range goes below zero.
    const double v = vz::ParseTypedValue(TextOf(edit), !opening).value_or(0);
    int32_t& shown = opening ? openingWidth : centreAngle;
    shown = vz::StoredFromShown(v);
    (opening ? rec.LastAngle : rec.FirstAngle) = shown;
    // UpdateControls is left out on purpose, as it would rewrite the text under the cursor. The
    // limits wait for OnAngleLeft too, so a half-typed number is not corrected.
    Clear();
    Redraw();
}

void CPorogiDlg::OnAngleLeft(bool opening) {
    int32_t& shown = opening ? openingWidth : centreAngle;
    const int lo = opening ? 0 : -180;
    // A typed 200 becomes 180 here and the field is rewritten; 45 passes unchanged and skips the
    // refill and redraw.
    const int32_t clamped = std::clamp(shown, lo, 180);
    if (clamped != shown) {
        shown = clamped;
        Clear();
        UpdateControls();
        Redraw();
    }
    (opening ? rec.LastAngle : rec.FirstAngle) = shown;
}

void CPorogiDlg::OnAngleSpin(bool opening, int step) {
    int32_t& shown = opening ? openingWidth : centreAngle;
    // The range ends do not wrap: a step up from 180 stays at 180.
    shown = std::clamp(shown + step, opening ? 0 : -180, 180);
    (opening ? rec.LastAngle : rec.FirstAngle) = shown;
    Clear();
    UpdateControls();
    Redraw();
}

void CPorogiDlg::OnRadiusChanged(bool second) {
    CValueEdit* edit = second ? m_edRadius2 : m_edRadius1;
    double& shown = second ? radius2 : radius1;
    // Stored without limits at each keystroke, like the angles; OnRadiusLeft brings it into range.
    shown = vz::ParseTypedValue(TextOf(edit), false).value_or(0);
    (second ? rec.Radius2 : rec.Radius) = vz::MvFromShown(shown);
    Clear();
    Redraw();
}

void CPorogiDlg::OnRadiusLeft(bool second) {
    double& shown = second ? radius2 : radius1;
    // Each radius bounds the other, which keeps radius1 <= radius2 <= 20. With radius2 at 0, as
    // after a reset, radius1 falls back to 0, so radius2 has to be raised first.
    const double lo = second ? radius1 : 0.0;
    const double hi = second ? 20.0 : radius2;
    // Not std::clamp, which is undefined when `lo` exceeds `hi`. Unchecked typed or loaded values
    // can cause that, and this form then yields `hi`.
    const double clamped = std::min(std::max(shown, lo), hi);
    if (clamped != shown) {
        shown = clamped;
        Clear();
        UpdateControls();
        Redraw();
    }
    (second ? rec.Radius2 : rec.Radius) = vz::MvFromShown(shown);
}

void CPorogiDlg::OnRadiusSpin(bool second, int step) {
    double& shown = second ? radius2 : radius1;
    const double lo = second ? radius1 : 0.0;
    const double hi = second ? 20.0 : radius2;
    // Rounding drops the binary residue of the 0.1 steps: 0.2 + 0.1 gives 0.30000000000000004 and
    // is kept as 0.3.
    shown = vz::RoundShown(std::min(std::max(shown + 0.1 * step, lo), hi), 3);
    (second ? rec.Radius2 : rec.Radius) = vz::MvFromShown(shown);
    Clear();
    UpdateControls();
    Redraw();
}

// ----- the projection thresholds -----

double& CPorogiDlg::Shown(Field f) {
    // Returns a reference, so the handlers write the member through it; Y2 is the default case.
    // Stored must map the same fields.
    switch (f) {
        case Field::X1: return x1;
        case Field::Y1: return y1;
        case Field::X2: return x2;
        default: return y2;
    }
}

int32_t& CPorogiDlg::Stored(Field f) {
    switch (f) {
        case Field::X1: return rec.PrPorogX;
        case Field::Y1: return rec.PrPorogY;
        case Field::X2: return rec.PrPorogX2;
        default: return rec.PrPorogY2;
    }
}

std::pair<double, double> CPorogiDlg::Bounds(Field f) const {
    // Keeps X1 <= X2 and Y1 <= Y2, with 20 as the top. With x1 = 2 and x2 = 5, X1 may lie in 0..5
    // and X2 in 2..20.
    switch (f) {
        case Field::X1: return {0.0, x2};
        case Field::Y1: return {0.0, y2};
        case Field::X2: return {x1, 20.0};
        default: return {y1, 20.0};
    }
}

void CPorogiDlg::OnThresholdChanged(Field f) {
    // Indexed by the value of Field, so the order must match the enum.
    CValueEdit* edits[] = {m_edX1, m_edY1, m_edX2, m_edY2};
    double& shown = Shown(f);
    shown = vz::ParseTypedValue(TextOf(edits[static_cast<int>(f)]), false).value_or(0);
    Stored(f) = vz::MvFromShown(shown);
    if (f == Field::X1) {
        if (vz::SettingsHost* frame = MainFrame()) frame->RedrawDisplays(0, 1);
    }
    Redraw();
    // Reads the Y pair from the record, hence after Stored is written. A keystroke in an X field
    // leaves that pair alone and usually ends at the comparison.
    SchemeFollowsThresholds();
}

void CPorogiDlg::OnThresholdLeft(Field f) {
    double& shown = Shown(f);
    const auto [lo, hi] = Bounds(f);
    // With x2 = 5, an X1 typed as 8 is cut to 5 when the field is left; X2 itself is not moved.
    const double clamped = std::min(std::max(shown, lo), hi);
    if (clamped != shown) {
        shown = clamped;
        Stored(f) = vz::MvFromShown(shown);
        UpdateControls();
        Redraw();
    }
    Stored(f) = vz::MvFromShown(shown);
    SchemeFollowsThresholds();
}

void CPorogiDlg::OnThresholdSpin(Field f, int step) {
    double& shown = Shown(f);
    const auto [lo, hi] = Bounds(f);
    // The neighbour stops the step: from 1.2 with an upper bound of 1.25, one step gives 1.25 and
    // not 1.3.
    shown = vz::RoundShown(std::min(std::max(shown + 0.1 * step, lo), hi), 3);
    Stored(f) = vz::MvFromShown(shown);
    UpdateControls();
    Redraw();
    SchemeFollowsThresholds();
}

// ----- the alarm and the colours -----

void CPorogiDlg::OnAlarmClicked() {
    // The alarm needs the zone or the projection thresholds switched on. Without either, the
    // refill takes back the tick the click has just set.
    if (!projectionOn && !zoneOn) {
        alarmOn = 0;
        UpdateControls();
        return;
    }
    alarmOn = alarmOn ? 0 : 1;
    rec.bVklSignalize = alarmOn;
    UpdateControls();
    vz::SettingsHost* f = MainFrame();
    if (!f) return;
    // The per-trace alarm levels of the sweep and the fragment.
    f->ResetTraceAlarmLevels();
    f->HideAlarmWindow();
}

void CPorogiDlg::TakeColours() {
    // All four are read whichever button changed; the others give back the colour UpdateControls
    // put there.
    for (int i = 0; i < 4; ++i) m_colours[i] = m_btColour[i]->Colour();
    rec.PorogColor1 = m_colours[0];
    rec.PorogColor2 = m_colours[1];
    rec.PorogColor3 = m_colours[2];
    rec.PorogColor4 = m_colours[3];
}

void CPorogiDlg::ShowColour(int which, uint32_t colour) {
    m_colours[which] = colour;
    if (m_btColour[which]) m_btColour[which]->SetColour(colour);
}

// ----- the colour scheme -----

int16_t CPorogiDlg::DelayIndexToMs(int index) {
    return static_cast<int16_t>(ZadergkaIndexToMs(index));
}

double CPorogiDlg::ValueToSchemePosition(double v) { return vz::ValueToSchemePosition(v); }

void CPorogiDlg::WriteColourScheme() {
    const std::pair<int32_t, int32_t> thresholds{rec.PrPorogY, rec.PrPorogY2};
    // The scheme lies in the program's directory, which the main frame knows.
    vz::SettingsHost* f = MainFrame();
    // Neither pair is marked without a frame, so the next call tries again.
    if (!f) return;
    std::string error;
    if (f->WriteThresholdScheme(rec.PrPorogY, rec.PrPorogY2, error)) {
        m_schemeWritten = thresholds;
        // Forgets the failure, so the same pair is reported again if it fails later.
        m_schemeFailed.reset();
        return;
    }
    // The thresholds are stored all the same; the operator learns once that
    // the C-scan colours no longer follow them.
    m_schemeWritten.reset();
    if (m_schemeFailed != thresholds) {
        // Marked before the message appears, so that a call made while it is up finds the pair
        // known and does not report it twice.
        m_schemeFailed = thresholds;
        vz::ShowMessage(error, vz::MsgIcon::Exclamation);
    }
}

void CPorogiDlg::SchemeFollowsThresholds() {
    const std::pair<int32_t, int32_t> thresholds{rec.PrPorogY, rec.PrPorogY2};
    // An empty optional equals no pair, so the first call writes. After (100, 200) is written, a
    // repeat returns here and (150, 200) writes again. A failed pair is not retried until the
    // thresholds change.
    if (m_schemeWritten == thresholds || m_schemeFailed == thresholds) return;
    WriteColourScheme();
}
