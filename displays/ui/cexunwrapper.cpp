/*
 * Draws one channel's signal as a trace on a complex plane in an MDI sub-window, and turns mouse
 * drags there into changes of centre, gain or phase. Live, NotifyNewData marks a block as pending
 * and OnPaint either draws the empty plane or appends the block to m_Buffer and traces it. In
 * analysis mode the time sweep's span is read from the recording and drawn whole. All drawing goes
 * to m_Canvas, which the client widget copies to the screen. The planes share the active plane
 * number and the marker position through the main frame.
 */
#include "displays/ui/cexunwrapper.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <algorithm>
#include <new>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "acquisition/fileproduction.h"
#include "displays/ui/windowplacement.h"
#include "platform/ui/cellheightfont.h"
#include "displays/ui/dlgbar.h"
#include "platform/ui/statuslabel.h"
#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/sweepraster.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/message.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "processing/processedblock.h"
#include "resources/ids_displays.h"
#include "settings/hardwarerecord.h"
#include "settings/storedranges.h"
#include "settings/sysconfiguration.h"

using vz::DisplayFrame;
using vz::DisplayHost;
using namespace vz::res;

namespace {

constexpr QRgb kGray = 0x808080;
int g_currentPlane = 0;          // without a main frame
// Far outside any plot, so ShowCalibrationMarker moves it to the default place when it is first
// shown.
QPoint g_marker(-10000, -10000);  // without a main frame

std::string Section(int number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "CexUnwrapper %d", number);
  return buf;
}

QColor Ref(uint32_t c) { return vz::ColorFromRef(c); }

bool GetConfig(SysConfiguration& cfg) { return DisplayHost::GetSysConfig(cfg); }

bool AnyOutput(const SysConfiguration& cfg) {
  return cfg.Vihod.bVihodVkl1 || cfg.Vihod.bVihodVkl2 || cfg.Vihod.bVihodVkl3;
}

// A GDI line: from (x1, y1) up to, not including, (x2, y2).
void GdiLine(QPainter& p, QPoint& current, int x1, int y1, int x2, int y2) {
  // A line without length paints nothing but still moves the current position; drawLine would set
  // a pixel.
  if (x1 == x2 && y1 == y2) {
    current = QPoint(x2, y2);
    return;
  }
  // drawLine paints its end point, so a line along an axis is cut by one pixel: from x 0 to x 10
  // the pixels 0 to 9 are set.
  if (y1 == y2) {
    p.drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y2);
  } else if (x1 == x2) {
    p.drawLine(x1, y1, x2, y2 > y1 ? y2 - 1 : y2 + 1);
  } else {
    p.drawLine(x1, y1, x2, y2);
  }
  current = QPoint(x2, y2);
}

// A GDI arc: counter-clockwise from the ray through `start` to the ray
// through `end`; when the two points coincide, the whole circle.
void GdiArc(QPainter& p, double r, int cX, int cY, vz::PlanePoint start, vz::PlanePoint end) {
  const int ri = static_cast<int>(r);
  const QRect box(cX - ri, cY - ri, 2 * ri, 2 * ri);
  if (start == end) {
    p.drawEllipse(box);
    return;
  }
  // Screen y grows downwards, so it is subtracted from the centre to get counter-clockwise angles:
  // a point straight above the centre gives 90 degrees.
  const double a0 = std::atan2(double(cY - start.y), double(start.x - cX)) * 180 / M_PI;
  const double a1 = std::atan2(double(cY - end.y), double(end.x - cX)) * 180 / M_PI;
  // Brought into the range above 0 and up to 360 so that the arc runs counter-clockwise: from 350
  // to 10 degrees the difference is -340 and the span becomes 20.
  double span = a1 - a0;
  while (span <= 0) span += 360;
  while (span > 360) span -= 360;
  // drawArc takes sixteenths of a degree, so a span of 90 degrees is passed as 1440.
  p.drawArc(box, static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
}

// Icons are painted in code, so they need no image files; an id without a case gives a transparent
// icon.
QPixmap ToolIcon(int id) {
  QPixmap pm(16, 15);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  switch (id) {
    case ID_CEX_CLEAR:
      p.setPen(QPen(QColor(0, 160, 0), 2));
      p.drawLine(3, 3, 12, 11);
      p.drawLine(12, 3, 3, 11);
      break;
    case ID_CEX_PEAK_TO_PEAK:
      p.setPen(QPen(Qt::black, 1));
      p.drawLine(2, 12, 13, 2);
      p.drawLine(2, 12, 6, 12);
      p.drawLine(2, 12, 2, 8);
      p.drawLine(13, 2, 9, 2);
      p.drawLine(13, 2, 13, 6);
      break;
    case ID_CEX_GAIN_MODE:
      p.setPen(QPen(Qt::red, 2));
      p.drawLine(5, 13, 5, 2);
      p.drawLine(5, 2, 2, 5);
      p.drawLine(5, 2, 8, 5);
      p.setPen(QPen(Qt::blue, 2));
      p.drawLine(11, 2, 11, 13);
      p.drawLine(11, 13, 8, 10);
      p.drawLine(11, 13, 14, 10);
      break;
    case ID_CEX_ROTATE_MODE:
      p.setPen(QPen(Qt::red, 2));
      p.drawArc(2, 2, 12, 11, 0, 180 * 16);
      p.setPen(QPen(Qt::blue, 2));
      p.drawArc(2, 2, 12, 11, 180 * 16, 180 * 16);
      break;
    case ID_CEX_CENTRE_MODE:
      p.setPen(QPen(Qt::black, 1));
      p.drawLine(1, 1, 6, 6);
      p.drawLine(14, 1, 9, 6);
      p.drawLine(1, 13, 6, 8);
      p.drawLine(14, 13, 9, 8);
      break;
  }
  return pm;
}

}  // namespace

// ---------------------------------------------------------------------------
// Client widget

CCexClient::CCexClient(CCexUnwrapper* owner) : QWidget(owner), owner_(owner) {
  // Moves must arrive without a pressed button too, because the read-out panes follow the cursor.
  setMouseTracking(true);
  // Qt then does not fill the background before paintEvent, which would flicker under a live
  // trace.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCexClient::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // The rectangles of the exposed region are copied one by one, not their bounding box, so small
  // updates lying far apart stay cheap.
  for (const QRect& r : event->region()) vz::BlitCanvas(p, owner_->m_Canvas, r);
}

void CCexClient::mouseMoveEvent(QMouseEvent* e) { owner_->OnMouseMove(e->position().toPoint()); }

void CCexClient::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) owner_->OnLButtonDown(e->position().toPoint());
}

void CCexClient::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) owner_->OnLButtonUp();
}

void CCexClient::resizeEvent(QResizeEvent*) {
  // The bars are placed first, then the canvas takes the new size, then OnPaint fills it; update()
  // only schedules the copy to the screen.
  owner_->LayoutBars();
  owner_->EnsureCanvas();
  owner_->OnPaint();
  update();
}

// ---------------------------------------------------------------------------
// Construction and bars

CCexUnwrapper::CCexUnwrapper(int number, QWidget* parent) : QMdiSubWindow(parent), m_nNumber(number) {
  // Allocated once at full capacity. OnPaint checks each block against this size and copies into
  // it without growing it.
  m_Buffer.assign(vz::kCexBufferValues, 0);
  for (int i = 0; i < 16; ++i) {
    // Means that nothing has been traced yet. A cross at -6 lies wholly off the canvas, so the
    // exclusive-or drawing at the start of DrawTrace leaves no mark.
    m_nLastX[i] = m_nLastY[i] = -6;
    m_bFirstPoint[i] = 1;
    m_nPeakFrames[i] = {0, 0};
  }
  // Deletion is left to closeEvent, which first runs OnDestroy and then calls deleteLater.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QStringLiteral("Комплексная плоскость"));
  m_pClient = new CCexClient(this);
  setWidget(m_pClient);
  CreateBars();
  m_bNewData = 0;
  // Makes the first pending block draw the empty plane before any trace is added.
  m_bClearRequest = 1;
  m_nScale = 1;
  if (DisplayFrame* f = DisplayHost::Frame()) {
    // Far outside any client area, so that the next showing puts the marker
    // at its default place.
    f->SetCalibrationMarker(QPoint(640 / 2, 480 / 2 + 32) + QPoint(100000, 100000));
    // Paired with ForgetDisplayWindow in OnDestroy.
    f->AdoptDisplayWindow(this);
  }
  m_ZonePen = QPen(QColor::fromRgb(kGray), 2, Qt::SolidLine);
  m_nAnalysisCompression = 1;
  // One signal can carry several changes at once, so activation, deactivation and size are each
  // worked out from the states before and after. OnSize gets 2 for maximized, 1 for minimized and
  // 0 for normal.
  connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    if (!(before & Qt::WindowActive) && (now & Qt::WindowActive)) OnSetFocus();
    if ((before & Qt::WindowActive) && !(now & Qt::WindowActive)) OnKillFocus();
    if ((before & Qt::WindowMaximized) != (now & Qt::WindowMaximized) ||
        (before & Qt::WindowMinimized) != (now & Qt::WindowMinimized))
      OnSize(now & Qt::WindowMaximized ? 2 : (now & Qt::WindowMinimized ? 1 : 0));
  });
  resize(510, 438);
  // Gives SaveWindowState a rectangle even when the window is never moved or resized.
  m_rcNormal = geometry();
  hide();
}

CCexUnwrapper::~CCexUnwrapper() {
  // The sub-window's own destruction reports a last change of state; by then
  // this object is gone, so its handler must not run.
  disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
  // Does nothing when closeEvent has already run it.
  OnDestroy();
}

void CCexUnwrapper::closeEvent(QCloseEvent* event) {
  QMdiSubWindow::closeEvent(event);
  if (event->isAccepted()) {
    OnDestroy();
    // The object is still handling its own event here, so it cannot be deleted directly.
    deleteLater();
  }
}

void CCexUnwrapper::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  UpdateToolbar();
  vz::CexSettingsAccess* s = DisplayHost::CexSettings();
  if (s && s->CalibrationPageShown()) s->UpdateMethodControls();
}

// Reached both from an accepted close and from the destructor; the flag lets the state be saved
// and the frame told only once.
void CCexUnwrapper::OnDestroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  SaveWindowState();
  if (DisplayFrame* f = DisplayHost::Frame()) f->ForgetDisplayWindow(this);
  delete m_pChannelLabel;
  // UpdateChannelLabel tests this pointer, so it must not keep the deleted label.
  m_pChannelLabel = nullptr;
}

bool CCexUnwrapper::CreateBars() {
  // Without a main frame 15 main channels are assumed, here and wherever the channel is worked out
  // for display.
  const int mainCount = DisplayHost::Frame() ? DisplayHost::ChannelCount(2) : 15;
  // The additional channel is offered unless a hardware record says that it is absent.
  bool dopOffered = true;
  if (HardwareRecord hw; DisplayHost::GetHardwareRecord(hw)) dopOffered = hw.DopChan != 0;
  m_pRebar = new QWidget(m_pClient);
  m_pRebar->setAutoFillBackground(true);
  auto* rebarLayout = new QHBoxLayout(m_pRebar);
  rebarLayout->setContentsMargins(2, 1, 2, 1);
  rebarLayout->setSpacing(4);
  m_pToolBar = new QToolBar(m_pRebar);
  m_pToolBar->setIconSize(QSize(16, 15));
  // The order is shared with kToolTips and m_actions. The separator before index 2 sets the three
  // mouse modes apart from the first two buttons.
  const int ids[5] = {ID_CEX_CLEAR, ID_CEX_PEAK_TO_PEAK, ID_CEX_GAIN_MODE, ID_CEX_ROTATE_MODE, ID_CEX_CENTRE_MODE};
  // The buttons carry images only; their tooltips name what each one does.
  static constexpr const char* kToolTips[5] = {"Очистить окно", "Размах сигнала", "Усиление мышью",
                                                "Поворот фазы мышью", "Центрирование мышью"};
  for (int i = 0; i < 5; ++i) {
    if (i == 2) m_pToolBar->addSeparator();
    QAction* a = m_pToolBar->addAction(QIcon(ToolIcon(ids[i])), QString());
    a->setToolTip(QString::fromUtf8(kToolTips[i]));
    a->setData(ids[i]);
    a->setCheckable(ids[i] != ID_CEX_CLEAR);
    m_actions[i] = a;
    // The id is captured by value, since ids is gone by the time a button is clicked.
    connect(a, &QAction::triggered, this, [this, id = ids[i]] {
      switch (id) {
        case ID_CEX_CLEAR: OnClearWindow(); break;
        case ID_CEX_PEAK_TO_PEAK: OnTogglePeakToPeak(); break;
        case ID_CEX_GAIN_MODE: OnGainMode(); break;
        case ID_CEX_ROTATE_MODE: OnRotateMode(); break;
        case ID_CEX_CENTRE_MODE: OnCentreMode(); break;
      }
      // The click has already flipped this button's own mark, and a mode command clears the other
      // modes, so every mark is set again from the flags.
      UpdateToolbar();
    });
  }
  rebarLayout->addWidget(m_pToolBar);

  m_pDlgBar = new CDlgBar(m_pRebar);
  m_pDlgBar->m_nKind = m_nNumber;
  m_pDlgBar->m_nCompression = 1;
  if (!m_pDlgBar->Create(IDD_DLGBAR_CEX)) return false;
  m_pDlgBar->UpdateData(false);
  m_pDlgBar->m_RangeCombo->setCurrentIndex(9);
  m_pDlgBar->ShowControl(IDC_CHANNEL_LABEL, true);
  m_pDlgBar->ShowControl(IDC_CHANNEL_COMBO, true);
  m_pDlgBar->m_ChannelCombo->clear();
  // Entry 0 means no channel, so entry i is main channel i and the one after them is the
  // additional channel. The positions match the stored MainChannel, and code that needs a
  // zero-based index subtracts 1.
  m_pDlgBar->m_ChannelCombo->addItem(QStringLiteral("нет"));
  for (int i = 1; i <= mainCount; ++i) m_pDlgBar->m_ChannelCombo->addItem(QString::number(i));
  if (dopOffered) m_pDlgBar->m_ChannelCombo->addItem(QStringLiteral("Доп."));
  m_pDlgBar->m_ChannelCombo->setCurrentIndex(0);
  for (int id : {IDC_FRAGMENT_EDIT, IDC_FRAGMENT_SPIN, IDC_FRAGMENT_LABEL}) m_pDlgBar->ShowControl(id, false);
  // In analysis mode DrawAnalysis works the factor out from the recording, so it is not open for
  // editing.
  m_pDlgBar->EnableControl(IDC_COMPRESSION_EDIT, !DisplayHost::AnalysisMode());
  rebarLayout->addWidget(m_pDlgBar);
  rebarLayout->addStretch(1);
  return CreateStatusBar();
}

bool CCexUnwrapper::CreateStatusBar() {
  m_pStatusBar = new QWidget(m_pClient);
  m_pStatusBar->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(m_pStatusBar);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(2);
  const char* texts[4] = {"Амплитуда.:            ", "Фаза:               ", "X:               ",
                          "Y:               "};
  for (int i = 0; i < 4; ++i) {
    m_pPanes[i] = new QLabel(QString::fromUtf8(texts[i]), m_pStatusBar);
    m_pPanes[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(m_pPanes[i], 1);
  }
  UnwDisplayConfig record{};
  // Without a sheet the record stays zeroed, which gives main channel 0, no channel.
  if (CUnwConfigDlg* sheet = DisplayHost::DisplaySheet()) sheet->GetDisplaySettings(record);
  // Stored channels count from 1 with 0 for none, so -1 means none here. The plane number is
  // clamped because there are only four window records.
  const int m = DisplayHost::Frame() ? vz::InStoredRange(record.CexWindows[std::clamp(m_nNumber, 1, 4) - 1].MainChannel, vz::kMainChannelRange, 0) - 1 : 0;
  const int n = DisplayHost::Frame() ? DisplayHost::ChannelCount(2) : 15;
  QString text = m < 0 ? QStringLiteral("нет")
                       : (m < n ? QStringLiteral("Канал. %1").arg(m + 1) : QStringLiteral("Доп.канал"));
  m_pChannelLabel = new CStatusLabel(text, m_pStatusBar);
  m_pChannelLabel->setAlignment(Qt::AlignCenter);
  m_pChannelLabel->setFixedWidth(65);
  m_pChannelLabel->setFont(QApplication::font());
  layout->addWidget(m_pChannelLabel);
  return true;
}

// The bars are children laid over the client, so the canvas still spans the whole client and the
// plot is what remains between them.
void CCexUnwrapper::LayoutBars() {
  const QSize s = m_pClient->size();
  if (m_pRebar) m_pRebar->setGeometry(0, 0, s.width(), vz::kCexTopBar);
  if (m_pStatusBar) m_pStatusBar->setGeometry(0, s.height() - vz::kCexBottomBar, s.width(), vz::kCexBottomBar);
}

void CCexUnwrapper::EnsureCanvas() {
  // A size without area would give a null canvas, so at least one pixel each way is asked for.
  const QSize s = m_pClient->size().expandedTo(QSize(1, 1));
  // A size that was refused is not tried again until the client size changes; otherwise each paint
  // would attempt the same failing allocation.
  if (m_Canvas.size() != s && !m_canvasRefusal.Refused(s)) {
    QImage next = vz::NewCanvas(s, Qt::black, this, m_canvasRefusal);
    // While the files of the picture are being made, the new size shows the
    // previous picture until the redraw.
    if (vz::FileProduction::Running() && !m_Canvas.isNull() && !next.isNull()) QPainter(&next).drawImage(0, 0, m_Canvas);
    m_Canvas = next;
  }
}

QRect CCexUnwrapper::ClientRect() const { return QRect(QPoint(0, 0), m_pClient->size()); }

// The factor lives in the dialog bar alone. Before the bar exists it reads as 1, and setting it
// has no effect.
int CCexUnwrapper::CompressionFactor() const { return m_pDlgBar ? m_pDlgBar->m_nCompression : 1; }

void CCexUnwrapper::SetCompressionFactor(int value) {
  if (m_pDlgBar) m_pDlgBar->m_nCompression = value;
}

int CCexUnwrapper::CurrentPlane() {
  if (DisplayFrame* f = DisplayHost::Frame()) return f->ActivePlane();
  return g_currentPlane;
}

void CCexUnwrapper::SetCurrentPlane(int number) {
  if (DisplayFrame* f = DisplayHost::Frame()) f->SetActivePlane(number);
  // Written even when there is a frame, so the fallback in CurrentPlane is in step if the frame is
  // absent later.
  g_currentPlane = number;
}

QPoint CCexUnwrapper::MarkerPosition() {
  if (DisplayFrame* f = DisplayHost::Frame()) return f->CalibrationMarker();
  return g_marker;
}

void CCexUnwrapper::SetMarkerPosition(QPoint p) {
  if (DisplayFrame* f = DisplayHost::Frame()) f->SetCalibrationMarker(p);
  g_marker = p;
}

int CCexUnwrapper::InputScale() const {
  // While acquiring, the mouse is read with the scale the plane was drawn with. Otherwise the
  // selected range counts at once, and a negative selection falls back to the drawn scale.
  if (DisplayHost::Acquiring()) return m_nScale;
  const int sel = DisplayHost::RangeSelection();
  return sel >= 0 ? vz::DiapazonToScale(sel) : m_nScale;
}

// ---------------------------------------------------------------------------
// Profile state

void CCexUnwrapper::ReadProfileIntList(const std::string& key, int32_t* values, int count, int32_t def) {
  vz::ReadDisplayList(vz::AppProfile().GetString(vz::kUnwProfileSection, key), values, count, def);
}

// Fills only the main and active channels; every other field of the record stays as the caller
// left it.
void CCexUnwrapper::ReadPlaneSettingsFromProfile(UnwDisplayConfig& record) {
  for (int i = 0; i < 4; ++i) {
    record.CexWindows[i].MainChannel = vz::InStoredRange(
        vz::AppProfile().GetInt(vz::kUnwProfileSection, vz::CexMainChannelKey(i), 0), vz::kMainChannelRange, 0);
    ReadProfileIntList(vz::CexActiveChannelsKey(i), record.CexWindows[i].ActiveChannels, 7, 0);
  }
}

void CCexUnwrapper::TrackNormalRect() {
  // Only a normal window's geometry is kept, so closing a maximized window still saves the
  // rectangle to return to.
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) && !isMinimized()) m_rcNormal = geometry();
}

void CCexUnwrapper::SaveWindowState() {
  // A minimized window writes nothing, so the values saved earlier stay in the profile.
  if (isMinimized()) return;
  vz::ProfileBatch batch(vz::AppProfile());  // the window's keys are written at once
  const std::string section = Section(m_nNumber);
  const QRect r = m_rcNormal;
  // Right and bottom are stored as exclusive edges. QRect::right() is one less than left plus
  // width, so it is not used here.
  vz::WriteProfileRect(vz::Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, section, "Rectangle");
  // 3 is maximized and 1 normal; RestoreWindowState tests for the 3.
  vz::AppProfile().WriteInt(section, "WinState", isMaximized() ? 3 : 1);
  vz::AppProfile().WriteInt(section, "CompressValue", CompressionFactor());
}

void CCexUnwrapper::RestoreWindowState() {
  const std::string section = Section(m_nNumber);
  vz::Rect r;
  // The default rectangle has the size set by the constructor: 1296 - 786 = 510 wide and 888 - 450
  // = 438 high.
  vz::GetProfileRect(r, section, "Rectangle", vz::Rect{786, 450, 1296, 888});
  const int state = vz::StoredShowState(section.c_str(), 1);
  const bool hasArea = r.Width() > 0 && r.Height() > 0;
  if (state != 3) {
    if (!hasArea) {
      vz::ShowMessage("Невозможно восстановить позицию окна комплексной плоскости", vz::MsgIcon::Information);
    } else {
      vz::PlaceStoredRect(*this, r);
      m_rcNormal = geometry();
    }
  } else {
    // Kept aside for a maximized window; OnSize applies it the first time the window reports the
    // normal state.
    m_rcPending = hasArea ? vz::WithinWindowArea(r) : QRect();
  }
  const int sel = DisplayHost::RangeSelection();
  const int stored = vz::InStoredRange(vz::AppProfile().GetInt(section, "DiapazonIndex", 0), vz::kRangeIndexRange, 0);
  // The current range selection takes precedence over the range stored for this plane.
  m_nScale = vz::DiapazonToScale(sel >= 0 ? sel : stored);
  const int channel = vz::AppProfile().GetInt(vz::kUnwProfileSection, vz::CexMainChannelKey(m_nNumber - 1), 0);
  // A stored number past the end of the list, as after a change to fewer channels, leaves the
  // selection unchanged.
  if (channel >= 0 && channel < m_pDlgBar->m_ChannelCombo->count()) m_pDlgBar->m_ChannelCombo->setCurrentIndex(channel);
  SetCompressionFactor(vz::InStoredRange(vz::AppProfile().GetInt(section, "CompressValue", 1), vz::kPlaneCompressionRange, 1));
  m_pDlgBar->UpdateData(false);
  UpdateChannelLabel();
  // When several planes are restored, the last one becomes the current plane.
  SetCurrentPlane(m_nNumber);
}

// Without a sheet or a host only the channel fields come from the profile, and the rest of the
// record stays zeroed.
UnwDisplayConfig CCexUnwrapper::DisplayRecord() {
  UnwDisplayConfig record{};
  if (CUnwConfigDlg* sheet = DisplayHost::DisplaySheet(); sheet && DisplayHost::HostPresent())
    sheet->GetDisplaySettings(record);
  else
    ReadPlaneSettingsFromProfile(record);
  return record;
}

void CCexUnwrapper::ShowRecordMainChannel() {
  if (QComboBox* list = m_pDlgBar ? m_pDlgBar->m_ChannelCombo : nullptr) {
    const int channel = DisplayRecord().CexWindows[std::clamp(m_nNumber, 1, 4) - 1].MainChannel;
    // No conversion is needed: the list and the stored number both use 0 for no channel.
    if (channel >= 0 && channel < list->count()) list->setCurrentIndex(channel);
  }
  UpdateChannelLabel();
}

void CCexUnwrapper::UpdateChannelLabel() {
  const UnwDisplayConfig record = DisplayRecord();
  // With 8 main channels a stored 3 gives m = 2 and the label of channel 3, a stored 9 gives m =
  // 8, the additional channel, and anything higher shows as no channel.
  const int m = vz::InStoredRange(record.CexWindows[std::clamp(m_nNumber, 1, 4) - 1].MainChannel, vz::kMainChannelRange, 0) - 1;
  const int n = DisplayHost::Frame() ? DisplayHost::ChannelCount(2) : 15;
  QString text;
  QColor back(0x80, 0x80, 0x80);  // no channel: grey
  if (m < 0) {
    text = QStringLiteral("нет");
  } else if (m < n) {
    text = QStringLiteral("Канал %1").arg(m + 1);
    // The colour table can be shorter than the channel count; channels past its end keep the grey.
    if (m < kDisplayChannelElements) back = Ref(record.ChanColors[m]);
  } else if (m == n) {
    text = QStringLiteral("Доп.канал");
    // The additional channel's colour is entry 15, however many main channels there are.
    back = Ref(record.ChanColors[15]);
  } else {
    text = QStringLiteral("нет");
  }
  if (m_pChannelLabel) {
    m_pChannelLabel->setText(text);
    m_pChannelLabel->SetColors(QColor(0xFF, 0xFF, 0xFF), back);
  }
}

// ---------------------------------------------------------------------------
// Notifications

void CCexUnwrapper::NotifyNewData() {
  // The flag is how OnPaint tells a new block from a plain redraw, so it must be set before
  // RedrawPlot.
  m_bNewData = 1;
  RedrawPlot();
}

void CCexUnwrapper::RedrawPlot() {
  // Both are set anew by the OnPaint call below, so what is left of an earlier pass has to go
  // first.
  m_rcDrawn = QRect();
  m_bLivePass = false;
  OnPaint();
  const QRect c = ClientRect();
  const QRect plot(0, vz::kCexTopBar, c.width(), c.height() - vz::kCexTopBar - vz::kCexBottomBar);
  // A live pass only adds segments: the window shows again what it drew,
  // with the other windows' changes of the same block.
  if (m_bLivePass) {
    const QRect area = m_rcDrawn.adjusted(-5, -5, 5, 5) & plot;
    // update() lets Qt merge this area with others waiting to be shown, whereas the full redraw
    // below uses repaint() to appear at once.
    if (!area.isEmpty()) m_pClient->update(area);
    return;
  }
  m_pClient->repaint(plot);
}

void CCexUnwrapper::ClearData() {
  std::fill(m_Buffer.begin(), m_Buffer.end(), 0);
  // Setting the count to zero is what drops the gathered frames; the clear request then makes the
  // next block draw an empty plane.
  m_nFrameCount = 0;
  m_bClearRequest = 1;
  SetCurrentPlane(m_nNumber);
}

// ---------------------------------------------------------------------------
// Sizing and focus

void CCexUnwrapper::resizeEvent(QResizeEvent* event) {
  QMdiSubWindow::resizeEvent(event);
  // resize() below raises another resize event, and m_bSizing keeps that one out of this branch.
  // The sizing rule applies only to a visible window in the normal state.
  if (!m_bSizing && !isMaximized() && !isMinimized() && isVisible()) {
    const QRect g = geometry();
    // QRect's right and bottom are inclusive, so 1 is added to get exclusive edges.
    const vz::Rect want = vz::ApplyCexSizingRule(vz::Rect{g.left(), g.top(), g.right() + 1, g.bottom() + 1});
    if (want.Width() != g.width() || want.Height() != g.height()) {
      m_bSizing = true;
      resize(want.Width(), want.Height());
      m_bSizing = false;
    }
  }
  TrackNormalRect();
}

void CCexUnwrapper::moveEvent(QMoveEvent* event) {
  QMdiSubWindow::moveEvent(event);
  TrackNormalRect();
}

void CCexUnwrapper::OnSize(int sizeType) {
  // Applied once, on the first return to the normal state, and then cleared so that later changes
  // of state keep the user's own geometry.
  if (sizeType == 0 && !m_rcPending.isNull()) {
    setGeometry(m_rcPending);
    m_rcNormal = m_rcPending;
    m_rcPending = QRect();
  }
  // The marker is held in pixels, and the amplitude and phase of a pixel depend on the client
  // size, so a new size resets the calibration.
  if ((sizeType == 0 || sizeType == 2) && IsCalibrationPageActive()) {
    if (vz::CexSettingsAccess* s = DisplayHost::CexSettings()) s->ResetCalibration();
  }
}

void CCexUnwrapper::OnSetFocus() {
  vz::CexSettingsAccess* s = DisplayHost::CexSettings();
  if (IsCalibrationPageActive() && s && s->MarkerSwitch()) {
    // Read before SetCurrentPlane below replaces it, because the marker also has to be drawn on
    // the plane that was current until now. In exclusive-or mode a second drawing at the same
    // place undoes the first.
    const int current = CurrentPlane();
    DisplayFrame* f = DisplayHost::Frame();
    // Planes are numbered 1 to 4, and 0 means that none is current.
    if (current != 0 && f && current <= 4 && f->ComplexPlane(current)) f->ComplexPlane(current)->ShowCalibrationMarker(true);
    ShowCalibrationMarker(true);
  }
  SetCurrentPlane(m_nNumber);
}

// The next click on the plane then only sets the flag again in OnLButtonDown and does not move the
// marker.
void CCexUnwrapper::OnKillFocus() { m_bFocus = 0; }

// ---------------------------------------------------------------------------
// Commands

void CCexUnwrapper::OnClearWindow() {
  m_bClearRequest = 1;
  // Live, the request waits for the next block. In analysis mode no block is due, so the redraw is
  // asked for here.
  if (DisplayHost::AnalysisMode()) {
    if (DisplayFrame* f = DisplayHost::Frame()) f->RedrawDisplays(m_nNumber, 0);
  }
}

void CCexUnwrapper::OnTogglePeakToPeak() {
  // Peaks are searched only in DrawAnalysis, so the command has no effect on a live plane.
  if (!DisplayHost::AnalysisMode()) return;
  m_bPeakToPeak = !m_bPeakToPeak;
  if (DisplayFrame* f = DisplayHost::Frame()) {
    f->RedrawDisplays(m_nNumber, 0);
    f->RedrawDisplays(f->Fragment() ? 6 : 5, 0);
  }
}

void CCexUnwrapper::OnGainMode() {
  // The three mouse modes exclude each other. A second click on the active one leaves none on, and
  // ApplyToolMode then ignores drags.
  m_bGainMode = !m_bGainMode;
  m_bCentreMode = m_bRotateMode = 0;
}

void CCexUnwrapper::OnRotateMode() {
  m_bRotateMode = !m_bRotateMode;
  m_bGainMode = m_bCentreMode = 0;
}

void CCexUnwrapper::OnCentreMode() {
  m_bCentreMode = !m_bCentreMode;
  m_bGainMode = m_bRotateMode = 0;
}

bool CCexUnwrapper::IsCommandEnabled(int id) const {
  return id != ID_CEX_PEAK_TO_PEAK || DisplayHost::AnalysisMode();
}

bool CCexUnwrapper::IsCommandChecked(int id) const {
  switch (id) {
    case ID_CEX_PEAK_TO_PEAK: return m_bPeakToPeak != 0;
    case ID_CEX_GAIN_MODE: return m_bGainMode != 0;
    case ID_CEX_ROTATE_MODE: return m_bRotateMode != 0;
    case ID_CEX_CENTRE_MODE: return m_bCentreMode != 0;
    default: return false;
  }
}

void CCexUnwrapper::UpdateToolbar() {
  for (QAction* a : m_actions) {
    if (!a) continue;
    const int id = a->data().toInt();
    a->setEnabled(IsCommandEnabled(id));
    // setChecked() emits toggled but not triggered, so setting a mark here does not run the
    // command again.
    if (a->isCheckable()) a->setChecked(IsCommandChecked(id));
  }
}

// ---------------------------------------------------------------------------
// Mouse

void CCexUnwrapper::OnMouseMove(QPoint point) {
  const QRect c = ClientRect();
  const vz::ReadOut r = vz::ReadOutAt(point.x(), point.y(), c.width(), c.height(), InputScale());
  m_pPanes[0]->setText(QString::fromStdString("Aмплитуда: " + vz::FormatFixed(r.amplitude, 3)));
  m_pPanes[1]->setText(QString::fromStdString("Фаза: " + std::to_string(r.phase)));
  m_pPanes[2]->setText(QString::fromStdString("X: " + vz::FormatFixed(r.x, 3)));
  // The comparison also holds for a negative zero, which would otherwise be shown with a minus
  // sign.
  m_pPanes[3]->setText(QString::fromStdString("Y: " + vz::FormatFixed(r.y == 0 ? 0.0 : r.y, 3)));
  // The panes follow every move; settings change only while the left button is held.
  if (m_bDrag) ApplyToolMode(point);
}

// Changes one setting of the channel chosen in the list. Each mode reads the present value, has a
// drag function work out the new one from the drag origin and the cursor, writes it back and
// refreshes the settings page if it is open. Main channels use the centring or calibration page,
// the additional channel its own page.
void CCexUnwrapper::ApplyToolMode(QPoint point) {
  if (!(m_bCentreMode || m_bGainMode || m_bRotateMode)) return;
  const QRect c = ClientRect();
  const int plotH = c.height() - vz::kCexTopBar - vz::kCexBottomBar;
  if (plotH <= 0) return;
  // Leaving the plot square ends the drag, and coming back with the button still held does not
  // resume it.
  if (!vz::PointInRect(vz::PlotSquare(c.width(), c.height()), point.x(), point.y())) {
    m_bDrag = 0;
    return;
  }
  const bool frame = DisplayHost::Frame() != nullptr;
  const int mainCount = frame ? DisplayHost::ChannelCount(2) : 15;
  // With 8 main channels entry 0 gives -1 and nothing is changed, entry 3 gives index 2, and entry
  // 9 gives 8, the additional channel.
  int k = m_pDlgBar->m_ChannelCombo->currentIndex() - 1;
  if (k < 0) return;
  const bool additional = k == mainCount;
  vz::CexSettingsAccess* s = DisplayHost::CexSettings();
  if (!s) return;
  const vz::PlanePoint p = vz::ScreenToPlane(point.x(), point.y(), c.width(), c.height(), InputScale());
  if (m_bCentreMode) {
    int32_t x = 0, y = 0;
    if (additional) s->GetDopCentre(x, y); else s->GetCentre(k, x, y);
    const vz::CentreDrag d = vz::DragCentre(x, y, p, m_ptDragOrigin, additional);
    if (additional) {
      s->SetDopCentre(d.x, d.y);
      if (s->DopChanInitialised()) s->UpdateDopDerivedValues();
    } else {
      s->SetCentre(k, d.x, d.y);
      // The page shows one channel at a time, so it is refreshed only when that is the channel
      // being dragged.
      if (s->CentringInitialised() && s->CentringChannel() == k) s->SelectCentringChannel(k);
    }
    // While no move is reported the origin stays, so the next point is still measured from the old
    // one and small steps are not lost.
    if (d.moved) m_ptDragOrigin = p;
  } else if (m_bGainMode) {
    const vz::ValueDrag d = vz::DragGain(additional ? s->DopGain() : s->Gain(k), p, m_ptDragOrigin);
    if (additional) {
      s->SetDopGain(d.value);
      if (s->DopChanInitialised()) s->UpdateDopDerivedValues();
    } else {
      s->SetGain(k, d.value);
      if (s->CalibrationInitialised() && s->CalibrationChannel() == k) s->UpdateCalibrationPage(k, s->CalibrationMethod());
    }
    if (d.moved) m_ptDragOrigin = p;
  } else if (m_bRotateMode) {
    // Rotation depends only on the vertical cursor position in pixels and half the plot height,
    // not on plane values.
    const vz::ValueDrag d = vz::DragRotation(additional ? s->DopShift() : s->PhaseShift(k), point.y(), m_ptDragOrigin.y,
                                             plotH / 2.0);
    if (additional) {
      s->SetDopShift(d.value);
      if (s->DopChanInitialised()) s->UpdateDopDerivedValues();
    } else {
      s->SetPhaseShift(k, d.value);
      if (s->CalibrationInitialised() && s->CalibrationChannel() == k) s->UpdateCalibrationPage(k, s->CalibrationMethod());
    }
    // In pixels, as OnLButtonDown sets it for this mode.
    if (d.moved) m_ptDragOrigin = {point.x(), point.y()};
  }
  // Done on every move that reaches this point, not just when the button is released.
  if (DisplayHost::AnalysisMode()) s->ApplySettings();
}

void CCexUnwrapper::OnLButtonDown(QPoint point) {
  m_bDrag = 1;
  const QRect c = ClientRect();
  // The origin has to be in the units its mode works with: pixels for rotation, plane values for
  // centring and gain.
  if (m_bRotateMode)
    m_ptDragOrigin = {point.x(), point.y()};
  else
    m_ptDragOrigin = vz::ScreenToPlane(point.x(), point.y(), c.width(), c.height(), InputScale());
  if (IsCalibrationPageActive()) {
    // The first click after the focus was lost only arms the plane, so a click meant to bring the
    // window forward does not move the marker.
    if (!m_bFocus) {
      m_bFocus = 1;
      return;
    }
    DrawCalibrationMarker(point.x(), point.y());
    // The amplitude is carried in x and the phase in y. They are stored as the reference before
    // the page is updated.
    const vz::PlanePoint ap = PointToAmplitudePhase(point);
    if (vz::CexSettingsAccess* s = DisplayHost::CexSettings()) {
      s->SetMarkerReference(ap.x, ap.y);
      s->UpdateCalibrationPage(s->CalibrationChannel(), 0);
    }
  }
}

void CCexUnwrapper::OnLButtonUp() { m_bDrag = 0; }

// ---------------------------------------------------------------------------
// Read-out and calibration services

int32_t CCexUnwrapper::ValueToPixels(int32_t value) const {
  // Drawing uses m_nScale, which DrawAll takes from the range selection, so trace and grid keep
  // one scale; the mouse read-out uses InputScale instead.
  return vz::ValueToPixels(value, ClientRect().height(), m_nScale);
}

vz::PlanePoint CCexUnwrapper::PointToAmplitudePhase(QPoint point) const {
  const QRect c = ClientRect();
  return vz::PointToAmplitudePhase(point.x(), point.y(), c.width(), c.height(), InputScale());
}

bool CCexUnwrapper::IsCalibrationPageActive() const {
  vz::CexSettingsAccess* s = DisplayHost::CexSettings();
  // The marker belongs to method 0. Without a sheet the method reads -1, so the test fails.
  return s && s->CalibrationPageShown() && s->CalibrationMethod() == 0;
}

void CCexUnwrapper::DrawMarker(QPainter& dc, QPoint p) { dc.drawEllipse(QRect(QPoint(p.x() - 4, p.y() - 4), QPoint(p.x() + 4, p.y() + 4))); }

// Moves the marker from its stored position to (x, y). Without a painter it draws on the canvas
// and schedules the copy to the screen. The new position is stored even when the marker is
// switched off and nothing is drawn.
bool CCexUnwrapper::DrawCalibrationMarker(int x, int y, QPainter* dc) {
  vz::CexSettingsAccess* s = DisplayHost::CexSettings();
  if (s && s->MarkerSwitch()) {
    const QRect c = ClientRect();
    const vz::Rect sq = vz::CentredSquare(vz::Rect{0, 0, c.width(), c.height()});
    // Kept inside the square so that the marker cannot be dragged out of sight.
    x = std::clamp(x, sq.left, sq.right);
    y = std::clamp(y, sq.top, sq.bottom);
    QPainter own;
    QPainter* p = dc;
    if (!p) {
      own.begin(&m_Canvas);
      p = &own;
    }
    p->save();
    p->setPen(QPen(QColor(0xFF, 0, 0), 1));
    p->setBrush(QColor(0xFF, 0xFF, 0xFF));
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // In exclusive-or mode, drawing at the old place takes the marker off and drawing at the new
    // place puts it on, so the trace beneath need not be redrawn.
    DrawMarker(*p, MarkerPosition());
    DrawMarker(*p, QPoint(x, y));
    p->restore();
    if (!dc) {
      own.end();
      m_pClient->update();
    }
  }
  SetMarkerPosition(QPoint(x, y));
  return true;
}

// Draws the marker at its stored position. Exclusive-or mode is for a picture that may already
// carry it; DrawAll passes false because its background has just been filled.
void CCexUnwrapper::ShowCalibrationMarker(bool xorMode, QPainter* dc) {
  QPainter own;
  QPainter* p = dc;
  if (!p) {
    if (m_Canvas.isNull()) return;
    own.begin(&m_Canvas);
    p = &own;
  }
  const QRect c = ClientRect();
  const int h = c.height() - vz::kCexBottomBar;
  const vz::Rect sq = vz::CentredSquare(vz::Rect{0, 0, c.width(), h});
  p->save();
  p->setPen(QPen(QColor(0xFF, 0, 0), 1));
  p->setBrush(QColor(0xFF, 0xFF, 0xFF));
  if (xorMode) p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPoint m = MarkerPosition();
  // The far position set by the constructor ends up here, as does one that no longer fits after a
  // change of size. The marker goes to its default place, and the reference is zeroed to match.
  if (!vz::PointInRect(sq, m.x(), m.y())) {
    m = QPoint(c.width() / 2, h / 2 + 16);
    SetMarkerPosition(m);
    if (vz::CexSettingsAccess* s = DisplayHost::CexSettings()) {
      s->SetMarkerReference(0, 0);
      s->UpdateCalibrationPage(s->CalibrationChannel(), 0);
    }
  }
  DrawMarker(*p, m);
  p->restore();
  if (!dc) {
    own.end();
    m_pClient->update();
  }
}

vz::PlanePoint CCexUnwrapper::FindMaxPoint(const int16_t* frames, int count, int channel, bool* found) {
  if (found) *found = false;
  // The peak arrays hold 16 channels, so any other index returns a zero point with found set to
  // false.
  if (channel < 0 || channel >= 16) return {};
  const vz::PeakResult r = vz::FindMaxPoint(frames, count, DisplayHost::ChannelCount(1), channel, m_ptPeak1[channel]);
  if (found) *found = r.found;
  m_ptPeak1[channel] = r.point1;
  // This search yields one point only, so the second is zeroed and no half of an earlier pair
  // remains.
  m_ptPeak2[channel] = {0, 0};
  m_nPeakFrames[channel] = {r.frame1, 0};
  return r.amplitudePhase;
}

vz::PlanePoint CCexUnwrapper::FindPeakToPeak(const int16_t* frames, int count, int channel, bool* found) {
  if (found) *found = false;
  if (channel < 0 || channel >= 16) return {};
  const vz::PeakResult r = vz::FindPeakToPeak(frames, count, DisplayHost::ChannelCount(1), channel,
                                              m_ptPeak1[channel], m_ptPeak2[channel]);
  if (found) *found = r.found;
  // When nothing is found the earlier pair stays, and DrawAnalysis marks those points again.
  if (r.found) {
    m_ptPeak1[channel] = r.point1;
    m_ptPeak2[channel] = r.point2;
    m_nPeakFrames[channel] = {r.frame1, r.frame2};
  }
  return r.amplitudePhase;
}

// Works in place: the thinned frames replace the first ones in the buffer, and the result is how
// many there are.
int CCexUnwrapper::DecimateMinMax(int16_t* frames, int count) const {
  return vz::DecimateMinMax(frames, count, DisplayHost::ChannelCount(1), CompressionFactor());
}

// ---------------------------------------------------------------------------
// Drawing

int CCexUnwrapper::ShownChannel(int mainCount, int dataCount, bool* additional) const {
  UnwDisplayConfig record{};
  if (CUnwConfigDlg* sheet = DisplayHost::DisplaySheet()) sheet->GetDisplaySettings(record);
  int ch = vz::InStoredRange(record.CexWindows[std::clamp(m_nNumber, 1, 4) - 1].MainChannel, vz::kMainChannelRange, 0) - 1;
  *additional = ch == mainCount;
  // The additional channel is stored as the number after the main ones, but its values come last
  // in a frame: with 8 main channels and 5 in the data, index 8 becomes 4, while main channel
  // index 5 gives -1.
  if (*additional) ch = dataCount - 1;
  if (ch < 0 || ch >= dataCount) return -1;
  return ch;
}

// Fetches the configuration on each call, so the drawing loops take one copy and call
// ThresholdColourLevel themselves.
int CCexUnwrapper::ThresholdLevel(int32_t x, int32_t y) const {
  if (!DisplayHost::HostPresent()) return 0;
  SysConfiguration cfg;
  if (!GetConfig(cfg)) return 0;
  return vz::ThresholdColourLevel(cfg, x, y);
}

// The flag adds a cross in the present pen under the white one, which lies one pixel up and to the
// left. As GdiLine omits its end point, x - 3 to x + 4 sets seven pixels centred on x. Repeating
// the call in exclusive-or mode removes both.
void CCexUnwrapper::DrawCross(QPainter& dc, int x, int y, bool flag) {
  QPoint cur = m_ptCurrent;
  if (flag) {
    GdiLine(dc, cur, x - 3, y, x + 4, y);
    GdiLine(dc, cur, x, y - 3, x, y + 4);
  }
  const QPen old = dc.pen();
  dc.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1));
  GdiLine(dc, cur, x - 4, y - 1, x + 3, y - 1);
  GdiLine(dc, cur, x - 1, y - 4, x - 1, y + 3);
  dc.setPen(old);
  // Leaves the current position at the centre, where DrawTrace goes on with its line.
  m_ptCurrent = QPoint(x, y);
}

void CCexUnwrapper::OnPaint() {
  EnsureCanvas();
  if (m_Canvas.isNull()) return;  // a client without a canvas shows nothing
  UpdateToolbar();
  const QRect client = ClientRect();
  if (m_bNewData) {
    QPainter dc(&m_Canvas);
    // Tells RedrawPlot that this pass only adds to the picture, so that showing the changed area
    // is enough.
    m_bLivePass = !m_bClearRequest;
    // A pass that clears draws the empty plane only and does not fetch the block; the trace starts
    // with the next one.
    if (m_bClearRequest) {
      m_bClearRequest = 0;
      DrawAll(dc, client);
    } else {
      // One block buffer for every paint (paints run one at a time).
      static const auto block = std::make_unique<ProcessedBlock>();
      // Zeroed first, so that the shared buffer counts as empty when no hook is set to fill it.
      block->count = 0;
      if (auto& h = vz::DisplayHooks(); h.getLastBlock) h.getLastBlock(*block);
      const int d = DisplayHost::ChannelCount(1);
      // Each frame holds three values per channel: 100 frames of 5 channels take 1500 values. The
      // product is formed in 64 bits so that it cannot overflow before it is compared.
      const int64_t values = int64_t{block->count} * 3 * d;
      const int64_t held = int64_t{m_nFrameCount} * 3 * d;
      // A block larger than the whole buffer is left out, as no earlier drawing could make room
      // for it.
      if (d > 0 && values <= vz::kCexBufferValues) {
        // A block that would not fit behind what is held: draw what is held first.
        if (held + values > vz::kCexBufferValues && m_nFrameCount > 0) DrawTrace(m_Buffer.data(), m_nFrameCount, dc, client);
        // The offset is worked out from m_nFrameCount again and not taken from held, because the
        // DrawTrace call above may have just emptied the buffer. Each value takes two bytes.
        std::memcpy(m_Buffer.data() + int64_t{m_nFrameCount} * 3 * d, block->values, size_t(values) * 2);
        m_nFrameCount += static_cast<int32_t>(block->count);
      }
      // Frames gather over several blocks until there are more than twice the factor: with a
      // factor of 1, drawing starts at 3 frames.
      if (m_nFrameCount > 2 * CompressionFactor()) DrawTrace(m_Buffer.data(), m_nFrameCount, dc, client);
    }
    m_bNewData = 0;
    return;
  }
  if (DisplayHost::AnalysisMode() && vz::FileProduction::Running()) {
    // The recording's files are being made: the previous picture stays, and
    // the plane is drawn again once they are complete.
    QPointer<CCexUnwrapper> self(this);
    // The redraw is queued and not run inside the callback, and self is tested both times because
    // the window may be destroyed in between.
    vz::FileProduction::WhenDone(this, [self] {
      if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->RedrawPlot(); }, Qt::QueuedConnection);
    });
  } else if (DisplayHost::AnalysisMode()) {
    DrawAnalysis(client);
  } else {
    QPainter dc(&m_Canvas);
    DrawAll(dc, client);
  }
}

// Draws the plane without a trace: background, axes, grid, and the zones that apply to the shown
// channel. It then resets the trace state, so the next DrawTrace starts with a fresh point.
void CCexUnwrapper::DrawAll(QPainter& dc, const QRect& client) {
  const int w = client.width(), h = client.height();
  const bool host = DisplayHost::HostPresent();
  UnwDisplayConfig record{};
  SysConfiguration cfg;
  CUnwConfigDlg* sheet = DisplayHost::DisplaySheet();
  const bool haveCfg = GetConfig(cfg);
  // With a host both sources are needed, and the canvas is left untouched if one is missing.
  // Without a host the profile supplies the colour and no zones are drawn.
  if (host && (!sheet || !haveCfg)) return;
  if (sheet) sheet->GetDisplaySettings(record);
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, false);
  dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // With a host every plane takes the colour of window record 0; without one, each plane has its
  // own profile key.
  uint32_t back = host ? record.CexWindows[0].BackColor
                       : static_cast<uint32_t>(vz::AppProfile().GetInt(vz::kUnwProfileSection, vz::CexBackColorKey(m_nNumber - 1), 0));
  dc.fillRect(client, Ref(back));
  if (h - vz::kCexTopBar - vz::kCexBottomBar <= 0) {
    // Too low for a plot: the background only.
    dc.restore();
    return;
  }
  const int mainCount = DisplayHost::Frame() ? DisplayHost::ChannelCount(2) : 15;
  const int ch = vz::InStoredRange(record.CexWindows[std::clamp(m_nNumber, 1, 4) - 1].MainChannel, vz::kMainChannelRange, 0) - 1;
  const bool additional = ch == mainCount;
  const bool mainShown = ch >= 0 && ch < mainCount;
  // While the range list is open the scale is held, so moving through its entries does not rescale
  // the plane.
  if (DisplayHost::RangeSelection() >= 0 && !DisplayHost::RangeDroppedDown())
    m_nScale = vz::DiapazonToScale(DisplayHost::RangeSelection());

  const vz::PlaneGeometry g = vz::ComputePlaneGeometry(w, h);
  QPoint cur;
  dc.setPen(QPen(QColor::fromRgb(kGray), 1, Qt::SolidLine));
  GdiLine(dc, cur, g.axisX, g.plotTop, g.axisX, g.plotBottom);
  GdiLine(dc, cur, 0, g.axisY, w, g.axisY);

  dc.setPen(QPen(QColor::fromRgb(kGray), 1, Qt::DotLine));
  for (int i = -5; i <= 5; ++i) {
    if (i == 0) continue;
    // Lines stand at whole steps on both sides of the centre. An offset that reaches the centre
    // coordinate is skipped, as its line would fall on or past the canvas edge.
    const int off = i * g.step;
    if (std::abs(off) < g.cX) GdiLine(dc, cur, g.cX + off, g.grid.top, g.cX + off, g.grid.bottom);
    if (std::abs(off) < g.cY) GdiLine(dc, cur, g.grid.left, g.cY + off, g.grid.right, g.cY + off);
  }

  // Arcs, edge lines and boxes can reach past the grid, so they are cut at its border.
  dc.setClipRect(QRect(g.grid.left, g.grid.top, g.grid.Width(), g.grid.Height()));
  dc.setPen(m_ZonePen);
  dc.setBrush(Qt::NoBrush);
  // When bUseFirstChannel is set the limits belong to channel 0, and the other main channels show
  // no zones.
  const bool channelOk = host && mainShown && (ch == 0 || !cfg.Porogi.bUseFirstChannel);
  if (channelOk && cfg.Porogi.bVkl) {
    const vz::SectorZone z = vz::ComputeSectorZone(cfg, g, m_nScale);
    for (double r : {z.r1, z.r2}) {
      GdiArc(dc, r, g.cX, g.cY, vz::PointOnCircle(r, z.a1, g.cX, g.cY), vz::PointOnCircle(r, z.a2, g.cX, g.cY));
      // An inverse zone has a second sector, which gives another arc on each circle here and two
      // more edge lines below.
      if (z.inverse)
        GdiArc(dc, r, g.cX, g.cY, vz::PointOnCircle(r, z.a3, g.cX, g.cY), vz::PointOnCircle(r, z.a4, g.cX, g.cY));
    }
    std::vector<double> angles = {z.a1, z.a2};
    if (z.inverse) angles.insert(angles.end(), {z.a3, z.a4});
    for (double a : angles) {
      const vz::PlanePoint from = vz::PointOnCircle(z.r1, a, g.cX, g.cY);
      const vz::PlanePoint to = vz::PointOnCircle(z.gridRadius, a, g.cX, g.cY);
      GdiLine(dc, cur, from.x, from.y, to.x, to.y);
    }
  }
  if (channelOk && cfg.Porogi.PrPorogVkl) {
    const vz::ProjectionBoxes b = vz::ComputeProjectionBoxes(cfg, g, h, m_nScale);
    for (const vz::Rect& r : {b.box1, b.box2}) dc.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
  }
  if (host && additional) {
    // The line lies above the centre, hence the subtraction: a NomZazor of 400 gives 400 / 4 *
    // 6.5536 = 655.36, cut to 655 before it is scaled to pixels. DrawTrace compares -y with the
    // same product.
    const int y = g.cY - vz::ValueToPixels(static_cast<int32_t>(std::trunc(cfg.DopChan.NomZazor / 4 * 6.5536)), h, m_nScale);
    GdiLine(dc, cur, g.grid.left, y, g.grid.right, y);
  }
  dc.setClipping(false);
  dc.restore();
  // The fresh picture carries no cross and no last point. With the old values kept, DrawTrace
  // would draw a cross meant for removal and join the new trace to a point that is gone.
  for (int i = 0; i < 16; ++i) {
    m_nLastX[i] = m_nLastY[i] = -6;
    m_bFirstPoint[i] = 1;
  }
  m_nPenLevel = 0;
  vz::CexSettingsAccess* s = DisplayHost::CexSettings();
  // Only the current plane carries the marker. In analysis mode DrawAnalysis draws it itself.
  if (IsCalibrationPageActive() && s && s->MarkerSwitch() && !DisplayHost::AnalysisMode() && CurrentPlane() == m_nNumber)
    ShowCalibrationMarker(false, &dc);
}

// Adds the given frames to the picture, joined to where the last call ended, and raises the
// indications for limits exceeded on the way. Each way out sets m_nFrameCount to zero, which is
// what empties the buffer for OnPaint.
void CCexUnwrapper::DrawTrace(const int16_t* frames, int count, QPainter& dc, const QRect& client) {
  const int d = DisplayHost::ChannelCount(1);
  const int mainCount = DisplayHost::ChannelCount(2);
  const int cX = client.width() / 2, cY = client.height() / 2 + 6;
  if (client.height() - vz::kCexTopBar - vz::kCexBottomBar <= 0) {
    m_nFrameCount = 0;
    return;
  }
  bool additional = false;
  const int ch = ShownChannel(mainCount, d, &additional);
  // The last points and first-point flags are kept for 16 channels.
  if (ch < 0 || ch >= 16) {
    m_nFrameCount = 0;
    return;
  }
  UnwDisplayConfig record{};
  if (CUnwConfigDlg* sheet = DisplayHost::DisplaySheet()) sheet->GetDisplaySettings(record);
  SysConfiguration cfg;
  const bool haveCfg = GetConfig(cfg);
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, false);
  const QPen chanPen(Ref(record.ChanColors[ch]), 1, Qt::SolidLine);
  dc.setPen(chanPen);
  dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // Takes off the cross that the previous call left at the last point. Exclusive-or removes it
  // only with the same pen colour, so the channel pen has to be set first.
  DrawCross(dc, m_nLastX[ch], m_nLastY[ch], true);
  // The removed cross has to be shown as gone, so its area counts as drawn.
  m_rcDrawn |= QRect(m_nLastX[ch] - 4, m_nLastY[ch] - 4, 9, 9);
  dc.setCompositionMode(QPainter::CompositionMode_SourceOver);

  // Long runs are drawn with every 50th frame: 200 frames give the points 0, 50 and 100, since the
  // loop stops below count - step. Up to 50 frames are drawn one by one, except the last.
  const int step = count > 50 ? 50 : 1;
  const QPen level1(Ref(cfg.Porogi.PorogColor2), 1, Qt::SolidLine);
  const QPen level2(Ref(cfg.Porogi.PorogColor4), 1, Qt::SolidLine);
  m_nPenLevel = 0;
  // The highest level of the whole pass is kept, so the indication is raised at most once for each
  // test after the loop.
  int zoneLevel = 0, projectionLevel = 0;
  const bool testApplies = haveCfg && vz::LiveTestApplies(cfg, ch, additional);
  const bool colourLevels = DisplayHost::HostPresent() && haveCfg;
  // In each group of three values x comes first and y second.
  const size_t stride = size_t(3) * d;
  for (int i = 0; i < count - step; i += step) {
    const int32_t x = frames[i * stride + 3 * ch];
    const int32_t y = frames[i * stride + 3 * ch + 1];
    if (testApplies) {
      // One test runs, not both: with the zone switched on, the projection limits are not tested
      // here.
      if (cfg.Porogi.bVkl)
        zoneLevel = std::max(zoneLevel, vz::LiveZoneLevel(cfg, x, y));
      else
        projectionLevel = std::max(projectionLevel, vz::LiveProjectionLevel(cfg, x, y));
    }
    const int px = cX + ValueToPixels(x), py = cY + ValueToPixels(y);
    int level;
    if (additional)
      level = haveCfg && -y >= (cfg.DopChan.NomZazor / 4) * 6.5536 ? 2 : 0;
    else  // ThresholdLevel with the copy taken for this drawing
      level = colourLevels ? vz::ThresholdColourLevel(cfg, x, y) : 0;
    // The limits belong to the first channel, so the other main channels keep their own colour.
    if (haveCfg && cfg.Porogi.bUseFirstChannel && ch != 0 && !additional) level = 0;
    if (level != m_nPenLevel) {
      dc.setPen(level == 0 ? chanPen : (level == 1 ? level1 : level2));
      m_nPenLevel = level;
    }
    // The first point after a redraw has nothing to join to, so it only sets the position.
    if (m_bFirstPoint[ch]) {
      m_ptCurrent = QPoint(px, py);
      m_bFirstPoint[ch] = 0;
    } else {
      if (m_nLastX[ch] > 0 && m_nLastY[ch] > 0) m_ptCurrent = QPoint(m_nLastX[ch], m_nLastY[ch]);
      dc.drawLine(m_ptCurrent, QPoint(px, py));
      m_rcDrawn |= QRect(m_ptCurrent, QPoint(px, py)).normalized();
      m_ptCurrent = QPoint(px, py);
    }
    // Covers the first point too, which draws no line.
    m_rcDrawn |= QRect(px, py, 1, 1);
    m_nLastX[ch] = px;
    m_nLastY[ch] = py;
  }
  dc.setPen(chanPen);
  // Puts the cross at the new last point; the next call takes it off from there.
  dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  DrawCross(dc, m_nLastX[ch], m_nLastY[ch], true);
  m_rcDrawn |= QRect(m_nLastX[ch] - 4, m_nLastY[ch] - 4, 9, 9);
  dc.restore();

  // The additional channel raises nothing here, and when bUseFirstChannel is set neither does any
  // main channel but the first.
  if (haveCfg && !additional && (ch == 0 || !cfg.Porogi.bUseFirstChannel)) {
    const PorogiConfiguration& p = cfg.Porogi;
    if (zoneLevel > 0 && p.bVklSignalize && p.bVkl) DisplayHost::RaiseIndication(zoneLevel);
    // The indication starts at level 1. The outputs need level 2 and at least one of them enabled.
    if (zoneLevel == 2 && p.bVkl && AnyOutput(cfg)) DisplayHost::StartOutputs();
    if (projectionLevel > 0 && p.bVklSignalize && p.PrPorogVkl) DisplayHost::RaiseIndication(projectionLevel);
    if (projectionLevel == 2 && p.PrPorogVkl && AnyOutput(cfg)) DisplayHost::StartOutputs();
  }
  m_nFrameCount = 0;
}

// Draws the plane and the span's trace into a separate image and copies it to the canvas at the
// end, so the canvas never holds a half-drawn picture. Every early return goes through copy(),
// which then shows the plane without a trace.
void CCexUnwrapper::DrawAnalysis(const QRect& client) {
  auto& hooks = vz::DisplayHooks();
  // Without a hook the span is empty, and the plane is drawn without a trace.
  const std::pair<int32_t, int32_t> span = hooks.timeSweepSpan ? hooks.timeSweepSpan() : std::pair<int32_t, int32_t>{0, 0};
  m_nSpanFirst = span.first;
  m_nSpanLast = span.second;
  QImage memory(client.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  memory.fill(Qt::black);
  QPainter dc(&memory);
  DrawAll(dc, client);
  auto copy = [&] {
    // The painter must let go of the image before it is copied, so nothing can be drawn through dc
    // after this call.
    dc.end();
    QPainter out(&m_Canvas);
    // The picture lands one row lower on the canvas than it was drawn.
    out.drawImage(QPoint(0, 1), memory, QRect(0, 0, client.width(), client.height()));
  };
  CUnwConfigDlg* sheet = DisplayHost::DisplaySheet();
  if (m_nSpanLast <= m_nSpanFirst || !sheet) return copy();
  UnwDisplayConfig record{};
  sheet->GetDisplaySettings(record);
  SysConfiguration cfg;
  const bool haveCfg = GetConfig(cfg);
  vz::CexSettingsAccess* s = DisplayHost::CexSettings();
  if (IsCalibrationPageActive() && s && s->MarkerSwitch()) ShowCalibrationMarker(true, &dc);
  const int d = DisplayHost::ChannelCount(1);
  const int mainCount = DisplayHost::ChannelCount(2);
  bool additional = false;
  const int ch = ShownChannel(mainCount, d, &additional);
  if (ch < 0 || ch >= 16 || client.height() - vz::kCexTopBar - vz::kCexBottomBar <= 0) return copy();
  const int cX = client.width() / 2, cY = client.height() / 2 + 6;
  if (!DisplayHost::AnalysisFileReadable()) return copy();
  // The last frame is not included: a span from 100 to 150 is 50 frames.
  int64_t frameCount = int64_t{m_nSpanLast} - m_nSpanFirst;
  // Never more than the recording holds behind the first frame of the span.
  if (const int64_t held = DisplayHost::ProcessedFileFrames(); held >= 0)
    frameCount = std::min(frameCount, std::max<int64_t>(0, held - m_nSpanFirst));
  // Three two-byte values per channel: 50 frames of 5 channels take 1500 bytes.
  const int64_t bytes = frameCount * 6 * d;
  if (bytes <= 0) return copy();
  const int f = DisplayHost::AnalysisSourceCompression();
  // A quarter of the source's factor, rounded up and at least 1: 10 gives 13 / 4 = 3, and 0 gives
  // 1.
  m_nAnalysisCompression = std::max(1, (f + 3) / 4);
  // Stored in the bar because DecimateMinMax takes its factor from there.
  SetCompressionFactor(m_nAnalysisCompression);
  m_pDlgBar->UpdateData(false);
  const int64_t frameBytes = int64_t{6} * d;
  const size_t stride = size_t(3) * d;
  const int c = CompressionFactor();
  std::vector<int16_t> buffer;
  int n = 0;
  try {
    if (c <= 1) {
      // No thinning: the span is traced as it was read.
      buffer.assign(static_cast<size_t>(bytes / 2) + 1, 0);
      n = DisplayHost::ReadAnalysisData(buffer.data(), int64_t{m_nSpanFirst} * frameBytes, bytes);
      // Offset and length are passed in bytes, but the result is a number of frames. A negative
      // one becomes 0, and the trace is then empty.
      n = std::clamp<int>(n, 0, static_cast<int>(frameCount));
    } else {
      // Thinned in pieces of whole groups: the same frames come out as from
      // thinning the whole span at once, without holding the whole span.
      const int64_t group = int64_t{2} * c;
      // The largest number of whole groups that fits in 4 MiB, and at least one. With 5 channels,
      // 30 bytes a frame and a factor of 3, 139810 frames would fit, which makes 23301 groups of
      // 6, or 139806 frames.
      const int64_t pieceFrames = std::max<int64_t>(1, (int64_t{4} << 20) / frameBytes / group) * group;
      // Room for two frames from each whole group: 1000 frames in groups of 6 make 166 groups and
      // 332 frames. The copy below relies on DecimateMinMax giving no more than that.
      buffer.assign(static_cast<size_t>(frameCount / group * 2) * stride + 1, 0);
      std::vector<int16_t> piece(static_cast<size_t>(pieceFrames) * stride);
      for (int64_t done = 0; done < frameCount;) {
        const int64_t want = std::min(pieceFrames, frameCount - done);
        int got = DisplayHost::ReadAnalysisData(piece.data(), (int64_t{m_nSpanFirst} + done) * frameBytes,
                                                want * frameBytes);
        got = std::clamp<int>(got, 0, static_cast<int>(want));
        const int out = DecimateMinMax(piece.data(), got);
        std::copy_n(piece.data(), static_cast<size_t>(out) * stride, buffer.data() + static_cast<size_t>(n) * stride);
        n += out;
        done += got;
        // Also ends the loop when nothing could be read, as done would then never advance.
        if (got < want) break;  // the data ends here
      }
    }
  } catch (const std::bad_alloc&) {
    // Without memory for the span, the plane is still shown, only without its trace.
    return copy();
  }
  if (c <= 1) n = DecimateMinMax(buffer.data(), n);

  const QPen chanPen(Ref(record.ChanColors[ch]), 1, Qt::SolidLine);
  const QPen level1(Ref(cfg.Porogi.PorogColor2), 1, Qt::SolidLine);
  const QPen level2(Ref(cfg.Porogi.PorogColor4), 1, Qt::SolidLine);
  dc.save();
  dc.setPen(chanPen);
  m_nPenLevel = 0;
  const bool colourLevels = DisplayHost::HostPresent() && haveCfg;
  QPoint middle(0, 0), cur;
  for (int k = 0; k < n; ++k) {
    const int32_t x = buffer[k * stride + 3 * ch];
    const int32_t y = buffer[k * stride + 3 * ch + 1];
    int level = 0;
    // The last position in a frame is the additional channel, which is judged by its gap limits
    // and not by the thresholds.
    if (ch < d - 1) {
      // ThresholdLevel with the copy taken for this drawing.
      level = colourLevels ? vz::ThresholdColourLevel(cfg, x, y) : 0;
    } else if (haveCfg) {
      const DopChanConfiguration& dop = cfg.DopChan;
      // Only negative y counts. With NomZazor 500, MinZazor 100 and MaxKorr 900 the limits are
      // 655.36 and 1310.72, so y = -600 is level 0, y = -1000 level 1 and y = -1400 level 2.
      if (-y < ((dop.NomZazor - dop.MinZazor) / 4) * 6.5536) level = 0;
      else if (-y < ((dop.MaxKorr - dop.MinZazor) / 4) * 6.5536) level = 1;
      else level = 2;
    }
    if (haveCfg && cfg.Porogi.bUseFirstChannel && ch >= 1 && ch <= d - 2) level = 0;
    const QPoint pt(cX + ValueToPixels(x), cY + ValueToPixels(y));
    if (k == 0) {
      // The first point is set as a single pixel, moved inside the image when it lies outside,
      // because setPixel needs a valid position.
      memory.setPixel(pt.x() >= 0 && pt.x() < memory.width() ? pt.x() : 0, std::clamp(pt.y(), 0, memory.height() - 1),
                      Ref(record.ChanColors[ch]).rgb());
      cur = pt;
      // The pen is still the channel's own, so the level is recorded as 0 and the next point
      // changes the pen if it needs to.
      level = 0;
    } else {
      if (level != m_nPenLevel) dc.setPen(level == 0 ? chanPen : (level == 1 ? level1 : level2));
      dc.drawLine(cur, pt);
      cur = pt;
    }
    // A line takes the level of the point it ends at, so the pen changes only where two points
    // differ.
    m_nPenLevel = level;
    // The white cross drawn after the loop marks the frame halfway through the trace.
    if (k == n / 2) middle = pt;
  }
  dc.restore();
  m_ptCurrent = cur;
  DrawCross(dc, middle.x(), middle.y(), false);

  if (m_bPeakToPeak) {
    const int cX2 = client.width() / 2, cY2 = client.height() / 2 + 7;
    // Searches the thinned frames, the same ones the trace was drawn from, and leaves both points
    // in m_ptPeak1 and m_ptPeak2 for the marks below.
    const vz::PlanePoint ap = FindPeakToPeak(buffer.data(), n, ch);
    if (s) s->GraduationSetPhase(ap.y);
    dc.save();
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(QColor(0xFF, 0xFF, 0x00));
    const QPoint p1(cX2 + ValueToPixels(m_ptPeak1[ch].x), cY2 + ValueToPixels(m_ptPeak1[ch].y));
    const QPoint p2(cX2 + ValueToPixels(m_ptPeak2[ch].x), cY2 + ValueToPixels(m_ptPeak2[ch].y));
    // QRect's corners are inclusive, so -5 to +4 makes a box of 10 pixels. The first peak is
    // yellow and the second red.
    dc.drawEllipse(QRect(QPoint(p1.x() - 5, p1.y() - 5), QPoint(p1.x() + 4, p1.y() + 4)));
    dc.setBrush(QColor(0xFF, 0x00, 0x00));
    dc.drawEllipse(QRect(QPoint(p2.x() - 5, p2.y() - 5), QPoint(p2.x() + 4, p2.y() + 4)));
    const QFont font = vz::CellHeightFont(QStringLiteral("Arial Cyr"), 14, QFont::Bold);
    dc.setFont(font);
    dc.setClipRect(client);
    dc.setBackgroundMode(Qt::OpaqueMode);
    dc.setBackground(QColor(0, 0, 0));
    dc.setPen(QColor(0xFF, 0, 0));
    const QFontMetrics fm(font);
    // The amplitude is in x and the phase in y. An x of 2500 is shown as 2500 * 4 / 1000 = 10,
    // with three decimals.
    const QString amp = QString::fromStdString("Амп.:  " + vz::FormatFixed(ap.x * 4 / 1000.0, 3));
    const QString phase = QStringLiteral("Фаза:  %1").arg(ap.y);
    for (auto [text, y] : {std::pair{amp, 70}, std::pair{phase, 85}}) {
      // The box is measured from the text, so the black fill covers just the label and keeps it
      // readable over the trace.
      const QRect box(10, y, fm.horizontalAdvance(text), fm.height());
      dc.fillRect(box, QColor(0, 0, 0));
      dc.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
    }
    dc.restore();
    if (DisplayFrame* frame = DisplayHost::Frame()) frame->RedrawDisplays(6, 0);
  }
  copy();
}
