/*
 * Builds the control bar of a display window and turns its edits, spins, combo boxes and check
 * boxes into new values and redraws. Create picks one of two templates, has the controls built and
 * laid out, and fills them from the members. UpdateData(false) writes the members to the controls,
 * and UpdateData(true) checks the entries and reads them back. Compression and fragment changes
 * use one time sweep shared by all bars for its width and scroll position. Steps that need the
 * frame or the sweep are left out when it is missing.
 */
#include "displays/ui/dlgbar.h"

#include <QCheckBox>
#include <QFont>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>
#include <memory>
#include <cstdio>

#include "displays/colorscheme.h"
#include "displays/dlgbarrules.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/unwdisplayconfig.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "resources/ids_displays.h"
#include "settings/hardwarerecord.h"
#include "settings/sysconfiguration.h"

using namespace vz::res;

namespace {

// Dialog units to pixels.
int Hx(double du) { return static_cast<int>(std::lround(du * 1.5)); }
// Rounds to the nearest pixel: the control height of 12 units is 19.5 and becomes 20, the bar
// height of 18 units is 29.25 and becomes 29.
int Vy(double du) { return static_cast<int>(std::lround(du * 1.625)); }
constexpr int kControlHeightDu = 12;

// Not owned. Whoever sets it must set it to null before the sweep is destroyed, because the
// handlers test it only for null.
vz::DlgBarTimeSweep* g_timeSweep = nullptr;

vz::DisplayFrame* Frame() { return vz::DisplayHost::Frame(); }

void Redraw(int kind, int reset) {
  if (vz::DisplayFrame* f = Frame()) f->RedrawDisplays(kind, reset);
}

}  // namespace

namespace vz {
DlgBarTimeSweep* DlgBarTimeSweepLink::Get() { return g_timeSweep; }
void DlgBarTimeSweepLink::Set(DlgBarTimeSweep* sweep) { g_timeSweep = sweep; }
}  // namespace vz

// Holds no value of its own: it only reports +1 or -1, and the bar does the counting and limiting.
// Auto-repeat makes a held button send a series of steps.
CDlgBarSpin::CDlgBarSpin(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(b);
  }
  connect(up_, &QToolButton::clicked, this, [this] { emit Stepped(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { emit Stepped(-1); });
}

// The filter is taken off the former edit first, otherwise its arrow keys would go on stepping
// this spin.
void CDlgBarSpin::SetPartner(QLineEdit* edit) {
  if (partner_) partner_->removeEventFilter(this);
  partner_ = edit;
  if (partner_) partner_->installEventFilter(this);
}

// Lets the Up and Down keys in the partner edit act like the two buttons. Returning true keeps the
// key from the edit; while the spin is disabled, the keys pass through unchanged.
bool CDlgBarSpin::eventFilter(QObject* watched, QEvent* event) {
  if (watched == partner_ && event->type() == QEvent::KeyPress && isEnabled()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      emit Stepped(key == Qt::Key_Up ? +1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

CDlgBar::CDlgBar(QWidget* parent) : QWidget(parent) {
  // The templates are laid out in dialog units of the dialog font (8 points,
  // 11 pixels here), so the labels fit the widths the templates give them.
  QFont dialogFont(QStringLiteral("Arial"));
  dialogFont.setPixelSize(11);
  setFont(dialogFont);
}

CDlgBar::~CDlgBar() = default;

// Takes dialog units and remembers the pixel rectangle under the id. LayOut starts from these
// rectangles and Control finds widgets by the same id, so each id may be placed only once per bar.
QWidget* CDlgBar::Place(QWidget* w, int id, int x, int y, int width, bool shown) {
  const QRect r(Hx(x), Vy(y), Hx(width), Vy(kControlHeightDu));
  w->setGeometry(r);
  w->setVisible(shown);
  w->setObjectName(QString::number(id));
  m_controls[id] = w;
  m_templateRects[id] = r;
  return w;
}

// Sets the visible controls from left to right, pushing a control to the right when the one before
// it needs more room than the template gives. It starts from the stored rectangles, not the
// current geometry, so running it again does not add up shifts.
void CDlgBar::LayOut() {
  if (m_templateRects.empty()) return;
  // Each spin belongs to the edit before it.
  const std::pair<int, int> spins[] = {{IDC_COMPRESSION_EDIT, IDC_COMPRESSION_SPIN},
                                       {IDC_FRAGMENT_EDIT, IDC_FRAGMENT_SPIN}};
  auto spinOf = [&](int id) -> int {
    for (const auto& [edit, spin] : spins)
      if (edit == id) return spin;
    return 0;
  };
  auto isSpin = [&](int id) {
    for (const auto& pair : spins)
      if (pair.second == id) return true;
    return false;
  };
  // Spins are left out here because they are placed together with their edits.
  std::vector<int> order;
  for (const auto& [id, rect] : m_templateRects)
    if (!isSpin(id)) order.push_back(id);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return m_templateRects[a].x() < m_templateRects[b].x(); });
  constexpr int kGap = 3;
  int right = 0;
  for (int id : order) {
    QWidget* w = Control(id);
    const QRect t = m_templateRects[id];
    // isHidden() is true only for a control hidden explicitly. isVisible() would be false for all
    // of them while the bar itself is not yet shown, as during Build.
    if (!w || w->isHidden()) continue;
    int width = t.width();
    // Labels and check boxes are as wide as their texts need.
    if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)) width = std::max(width, w->sizeHint().width());
    // The compression label starts at 9 and is 39 pixels wide, so it ends at 48 and the edit keeps
    // its template position of 51. If the text needs 45 pixels, the label ends at 54 and the edit
    // moves to 57.
    const int x = right > 0 ? std::max(t.x(), right + kGap) : t.x();
    // The spin is cut out of the right end of the edit's width, and its own template position is
    // not used. For compression, 50 pixels are split into 33 for the edit and 17 for the spin.
    if (const int spinId = spinOf(id)) {
      QWidget* spin = Control(spinId);
      const int spinWidth = m_templateRects[spinId].width();
      w->setGeometry(x, t.y(), width - spinWidth, t.height());
      if (spin) spin->setGeometry(x + width - spinWidth, t.y(), spinWidth, t.height());
    } else {
      w->setGeometry(x, t.y(), width, t.height());
    }
    right = x + width;
  }
  // The bar grows when the controls were pushed beyond the template width, but does not become
  // narrower than the template.
  const int templateWidth = Hx(m_nTemplate == IDD_DLGBAR_TIME ? 233 : 173);
  setFixedSize(std::max(templateWidth, right + 1), Vy(18));
}

// Accepts just the two known templates and returns false for others before anything is built. Each
// successful pass through Build makes a new set of widgets, so call it once per bar.
bool CDlgBar::Create(int templateId) {
  if (templateId != IDD_DLGBAR_TIME && templateId != IDD_DLGBAR_CEX) return false;
  m_nTemplate = templateId;
  Build();
  return HandleInitDialog();
}

void CDlgBar::Build() {
  const bool t134 = m_nTemplate == IDD_DLGBAR_TIME;
  setFixedSize(Hx(t134 ? 233 : 173), Vy(18));

  m_CompressionEdit = new QLineEdit(this);
  Place(m_CompressionEdit, IDC_COMPRESSION_EDIT, 34, 3, 33, true);
  m_CompressionSpin = new CDlgBarSpin(this);
  Place(m_CompressionSpin, IDC_COMPRESSION_SPIN, 71, 3, 11, true);
  m_CompressionLabel = new QLabel(QStringLiteral("Сжатие"), this);
  Place(m_CompressionLabel, IDC_COMPRESSION_LABEL, 6, 4, 26, true);
  m_RangeCombo = new QComboBox(this);
  m_RangeCombo->setEditable(true);
  for (const char* item : {"40", "20", "10", "4", "2", "1", "0,4", "0,2", "0,1", "0,04"})
    m_RangeCombo->addItem(QString::fromUtf8(item));
  Place(m_RangeCombo, IDC_RANGE_COMBO, 122, 3, 35, false);
  m_VoltLabel = new QLabel(QStringLiteral("В"), this);
  Place(m_VoltLabel, IDC_VOLT_LABEL, 141, 5, 8, false);
  // Index 0 stands for no channel and index n for channel n, so OnSelectMainChannel can store the
  // combo index as the channel number without converting it.
  m_ChannelCombo = new QComboBox(this);
  m_ChannelCombo->addItem(QStringLiteral("нет"));
  for (int i = 1; i <= 16; ++i) m_ChannelCombo->addItem(QString::number(i));
  Place(m_ChannelCombo, IDC_CHANNEL_COMBO, 102, 3, 34, true);
  m_ChannelLabel = new QLabel(QStringLiteral("Канал"), this);
  Place(m_ChannelLabel, IDC_CHANNEL_LABEL, 78, 4, 22, true);
  m_FragmentEdit = new QLineEdit(this);
  Place(m_FragmentEdit, IDC_FRAGMENT_EDIT, t134 ? 197 : 137, 3, 36, true);
  m_FragmentSpin = new CDlgBarSpin(this);
  Place(m_FragmentSpin, IDC_FRAGMENT_SPIN, t134 ? 222 : 150, 3, 11, true);
  m_FragmentLabel = new QLabel(QStringLiteral("Фрагмент"), this);
  Place(m_FragmentLabel, IDC_FRAGMENT_LABEL, t134 ? 161 : 101, 5, 35, true);
  m_CScan = new QCheckBox(QStringLiteral("С - scan"), this);
  Place(m_CScan, IDC_CSCAN_CHECK, 72, 2, 37, false);
  m_XCheck = new QCheckBox(QStringLiteral("X"), this);
  Place(m_XCheck, IDC_X_CHECK, 93, 3, 18, false);
  m_YCheck = new QCheckBox(QStringLiteral("Y"), this);
  Place(m_YCheck, IDC_Y_CHECK, 112, 3, 19, false);
  Place(new QCheckBox(QStringLiteral("С-scan"), this), IDC_CSCAN_UNUSED, 74, 4, 38, false);
  m_RangeLabel = new QLabel(QStringLiteral("Диапазон"), this);
  Place(m_RangeLabel, IDC_RANGE_LABEL, 107, 3, 36, false);
  m_Pulses = new QCheckBox(QStringLiteral("импульсы"), this);
  Place(m_Pulses, IDC_PULSES_CHECK, 112, 4, 50, false);

  // From here on the arrow keys in the two edits step the values as well.
  m_CompressionSpin->SetPartner(m_CompressionEdit);
  m_FragmentSpin->SetPartner(m_FragmentEdit);
  LayOut();

  // textEdited, activated and clicked come from the operator only, not from setText,
  // setCurrentIndex or setChecked. The handlers can therefore write values back to the controls
  // without calling themselves.
  connect(m_CompressionEdit, &QLineEdit::textEdited, this, [this] { OnChangeCompression(); });
  connect(m_CompressionEdit, &QLineEdit::editingFinished, this, [this] { OnCompressionEntered(); });
  connect(m_CompressionSpin, &CDlgBarSpin::Stepped, this, [this](int s) { OnDeltaposCompression(s); });
  connect(m_RangeCombo, QOverload<int>::of(&QComboBox::activated), this, [this] { OnSelectRange(); });
  connect(m_ChannelCombo, QOverload<int>::of(&QComboBox::activated), this, [this] { OnSelectMainChannel(); });
  connect(m_FragmentSpin, &CDlgBarSpin::Stepped, this, [this](int s) { OnDeltaposFragment(s); });
  connect(m_FragmentEdit, &QLineEdit::textEdited, this, [this] { OnChangeFragment(); });
  connect(m_CScan, &QCheckBox::clicked, this, [this] { OnCScan(); });
  connect(m_XCheck, &QCheckBox::clicked, this, [this] { OnX(); });
  connect(m_YCheck, &QCheckBox::clicked, this, [this] { OnY(); });
  connect(m_Pulses, &QCheckBox::clicked, this, [this] { OnPulses(); });
}

QWidget* CDlgBar::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

// The layout is redone because showing or hiding one control changes the room left for those to
// its right.
void CDlgBar::ShowControl(int id, bool show) {
  QWidget* w = Control(id);
  if (!w) return;
  w->setVisible(show);
  LayOut();
}

void CDlgBar::EnableControl(int id, bool enable) {
  if (QWidget* w = Control(id)) w->setEnabled(enable);
}

// With true, both numbers are checked before any member is stored, so a refused entry shows a
// message, returns false and leaves all members as they were. It also returns false before Build
// has made the controls.
bool CDlgBar::UpdateData(bool fromControls) {
  if (!m_CompressionEdit) return false;
  if (!fromControls) {
    m_bUpdating = true;
    m_CompressionEdit->setText(QString::number(m_nCompression));
    m_FragmentEdit->setText(QString::number(m_nFragment));
    m_XCheck->setChecked(m_bX != 0);
    m_YCheck->setChecked(m_bY != 0);
    m_bUpdating = false;
    return true;
  }
  bool okCompression = false, okFragment = false;
  const int compression = m_CompressionEdit->text().trimmed().toInt(&okCompression);
  const int fragment = m_FragmentEdit->text().trimmed().toInt(&okFragment);
  // The accepted range depends on whether analysis mode is on at this moment.
  const vz::CompressionBounds b = vz::CompressionEntryBounds(vz::DisplayHost::AnalysisMode());
  if (!okCompression || compression < b.low || compression > b.high) {
    char text[96];
    std::snprintf(text, sizeof text, "Введите целое число от %d до %d.", b.low, b.high);
    vz::ShowMessage(text, vz::MsgIcon::Exclamation);
    return false;
  }
  // Only the number format is checked here; the handlers limit the fragment to the sweep's span.
  if (!okFragment) {
    vz::ShowMessage("Введите целое число.", vz::MsgIcon::Exclamation);
    return false;
  }
  m_nCompression = compression;
  m_nFragment = fragment;
  m_bX = m_XCheck->isChecked() ? 1 : 0;
  m_bY = m_YCheck->isChecked() ? 1 : 0;
  return true;
}

bool CDlgBar::HandleInitDialog() {
  if (!UpdateData(false)) return false;
  m_nDiapazonIndex = m_RangeCombo ? m_RangeCombo->currentIndex() : -1;
  return true;
}

void CDlgBar::OnChangeCompression() {
  // Typing stays in the edit; the value is checked when it is confirmed.
}

// Runs on Enter and also when the edit loses the focus.
void CDlgBar::OnCompressionEntered() {
  // The message for a refused value takes the focus from the edit, which can send editingFinished
  // again; m_bEntering stops that second pass from showing another message.
  if (m_bUpdating || m_bEntering || !m_CompressionEdit) return;
  // Merely leaving the edit must not end fit mode or compress the data again, so an unchanged
  // number is only rewritten, which also removes stray spaces.
  if (m_CompressionEdit->text().trimmed() == QString::number(m_nCompression)) {
    UpdateData(false);
    return;
  }
  m_bEntering = true;
  const int old = m_nCompression;
  // A refused value has shown its message; the edit shows the value kept.
  if (UpdateData(true)) AfterCompressionChange(old, 0);
  UpdateData(false);
  m_bEntering = false;
}

// Steps from the stored value, not from text typed but not yet confirmed. AfterCompressionChange
// also runs when the clamp has cancelled the step.
void CDlgBar::OnDeltaposCompression(int step) {
  const int old = m_nCompression;
  m_nCompression += step;
  const bool analysis = vz::DisplayHost::AnalysisMode();
  auto& hooks = vz::DisplayHooks();
  // The two settings are fetched only outside analysis mode, from an installed hook or else from
  // the settings records. Both stay 0 when neither source answers.
  int speed = 0, compressV = 0;
  if (!analysis) {
    if (hooks.speedIndexKHz) speed = hooks.speedIndexKHz();
    else if (HardwareRecord hw; vz::DisplayHost::GetHardwareRecord(hw)) speed = hw.AdcFreq;
    if (hooks.compressV) compressV = hooks.compressV();
    else if (auto cfg = std::make_unique<SysConfiguration>(); vz::DisplayHost::GetSysConfig(*cfg)) compressV = cfg->CompressV;
  }
  const vz::CompressionBounds b = vz::CompressionStepBounds(analysis, speed, compressV);
  m_nCompression = std::clamp(m_nCompression, b.low, b.high);
  AfterCompressionChange(old, step);
}

// Common end of a typed value (step 0) and a spin step (+1 or -1). The caller has already stored
// the new compression; old is needed to rescale the scroll position.
void CDlgBar::AfterCompressionChange(int old, int step) {
  const bool analysis = vz::DisplayHost::AnalysisMode();
  vz::DisplayFrame* frame = Frame();
  if (frame) frame->LeaveFitMode();
  vz::DlgBarTimeSweep* ts = vz::DlgBarTimeSweepLink::Get();
  // A typed value only limits the fragment to the new span, with or without analysis mode. A spin
  // step recalculates it from the sweep's half width, and only in analysis mode.
  if (ts && step == 0) {
    m_nFragment = vz::ClampFragment(m_nFragment, vz::TimeSweepSpan(ts->ClientWidth(), m_nCompression));
  } else if (analysis && ts) {
    m_nFragment = vz::FragmentAfterCompressionStep(m_nFragment, step, ts->FragmentHalfWidth(),
                                                   vz::TimeSweepSpan(ts->ClientWidth(), m_nCompression));
  }
  if (analysis && ts) {
    // Only the sweep's own compression rescales the sweep's scroll position.
    const int64_t frames = m_nKind == 5 ? vz::DisplayHost::ProcessedFileFrames() : -1;
    if (frames >= 0)
      ts->SetScrollPosition(vz::ScrollAfterCompression(ts->ScrollPosition(), frames, m_nCompression, old));
  }
  UpdateData(false);
  if (analysis && m_nKind == 5 && ts) {
    // The data has to be compressed anew before the redraws below, which would otherwise draw from
    // the old compression.
    ts->CompressData(1);
    // Only this first redraw asks for a reset; the following ones go through the single kinds
    // without it.
    Redraw(0, 1);
    for (int kind : {1, 2, 3, 4, 6, 5, 7, 8}) Redraw(kind, 0);
  }
}

// The choice stays in the combo box, as UpdateData covers only the two edits and the X and Y
// boxes.
void CDlgBar::OnSelectRange() { UpdateData(false); }

void CDlgBar::OnCloseUpRange() {}

void CDlgBar::OnEditChangeChannel() { UpdateData(false); }

// Applies the chosen channel to complex plane 1 to 4, given by m_nKind; bars of other kinds are
// ignored. The choice goes to the settings sheet and the profile before the plane is relabelled
// and redrawn.
void CDlgBar::OnSelectMainChannel() {
  const int n = m_nKind;
  if (n < 1 || n > 4) return;
  vz::DisplayFrame* frame = Frame();
  CUnwConfigDlg* sheet = frame ? frame->DisplaySettingsSheet() : nullptr;
  // Must be read before the record is overwritten below, since the marker decision compares the
  // old and new channel. Without a sheet it counts as 0.
  const int old = sheet ? sheet->LiveRecord().CexWindows[n - 1].MainChannel : 0;
  UpdateData(true);
  CCexUnwrapper* plane = frame ? frame->ComplexPlane(n) : nullptr;
  vz::CexSettingsAccess* settings = vz::DisplayHost::CexSettings();
  const bool markerOn = settings && settings->MarkerSwitch();
  if (plane && plane->IsCalibrationPageActive()) plane->ShowCalibrationMarker(markerOn);
  // A combo box without a selection reports -1, which is taken as index 0, no channel.
  const int sel = std::max(0, m_ChannelCombo->currentIndex());
  // The sheet's page values follow too, so the next gather keeps the choice.
  if (sheet) {
    sheet->LiveRecord().CexWindows[n - 1].MainChannel = sel;
    sheet->Pages().CexWindows[n - 1].MainChannel = sel;
  }
  m_ChannelCombo->setCurrentIndex(sel);
  // Written at once, even when there is no settings sheet to hold the choice.
  vz::AppProfile().WriteInt(vz::kUnwProfileSection, vz::CexMainChannelKey(n - 1), sel);
  if (plane) plane->UpdateChannelLabel();
  // The combo counts channels from 1 and the calibration page from 0, so index 3 matches
  // calibration channel 2. On a match, or when the same channel is picked again, the marker gets
  // the opposite of its switch.
  if (plane && plane->IsCalibrationPageActive() && settings &&
      (sel == old || settings->CalibrationChannel() == sel - 1))
    plane->ShowCalibrationMarker(!markerOn);
  UpdateData(false);
  if (settings && settings->CalibrationPageShown()) settings->UpdateMethodControls();
  // In analysis mode the plane is redrawn with a reset, followed by the bar chart and the gap
  // window. Otherwise only the plane's clear request is set.
  if (vz::DisplayHost::AnalysisMode()) {
    Redraw(n, 1);
    Redraw(7, 0);
    Redraw(8, 0);
  } else if (plane) {
    plane->m_bClearRequest = 1;
  }
}

// The fragment is limited to the sweep's span at the current compression; without a sweep the step
// is taken as it is.
void CDlgBar::OnDeltaposFragment(int step) {
  m_nFragment += step;
  if (vz::DlgBarTimeSweep* ts = vz::DlgBarTimeSweepLink::Get())
    m_nFragment = vz::ClampFragment(m_nFragment, vz::TimeSweepSpan(ts->ClientWidth(), m_nCompression));
  UpdateData(false);
  if (vz::DisplayHost::AnalysisMode() && m_nKind == 5) {
    // The sweep is repainted directly, which is why kind 5 is absent from the list below. The data
    // is not compressed again, since the compression has not changed.
    if (vz::DlgBarTimeSweep* ts = vz::DlgBarTimeSweepLink::Get()) ts->RepaintPlot();
    for (int kind : {1, 2, 3, 4, 6, 7, 8}) Redraw(kind, 0);
  }
}

// Writes the stored fragment back over the typed text, so here the value changes through the spin
// and not through typing.
void CDlgBar::OnChangeFragment() {
  if (m_bUpdating) return;
  UpdateData(false);
}

void CDlgBar::OnCScan() {
  vz::DisplayFrame* frame = Frame();
  const std::string dir = frame ? frame->StartupDirectory() : std::string();
  // Opened only to learn whether the colour scheme can be read; nothing is read from it, and it
  // closes when the function ends. If it cannot be opened, the box is cleared again and no redraw
  // follows.
  QFile scheme(QString::fromStdString(vz::SystemSchemePath(dir).string()));
  if (!scheme.open(QIODevice::ReadOnly)) {
    m_CScan->setChecked(false);
    vz::ShowMessage("Произведите настройку цветовой схемы", vz::MsgIcon::Exclamation);
    return;
  }
  Redraw(5, 0);
}

// Flips the member and then sets the box from it, so the two stay in step. OnY works the same way.
void CDlgBar::OnX() {
  m_bX = m_bX ? 0 : 1;
  UpdateData(false);
  Redraw(0, 1);
}

void CDlgBar::OnY() {
  m_bY = m_bY ? 0 : 1;
  UpdateData(false);
  Redraw(0, 1);
}

// The setting is kept in the check box alone; only the time sweep is redrawn.
void CDlgBar::OnPulses() { Redraw(5, 0); }
