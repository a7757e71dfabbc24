#include "displays/ui/fragmentunwrapper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "acquisition/fileproduction.h"
#include "acquisition/vxdtest.h"
#include "displays/timesweepadapt.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/sweepparts.h"
#include "displays/ui/sweepraster.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/unwdisplayconfig.h"
#include "displays/ui/windowplacement.h"
#include "platform/message.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "platform/ui/cellheightfont.h"
#include "processing/decimation.h"
#include "processing/processedblock.h"
#include "resources/ids_displays.h"
#include "settings/hardwarerecord.h"
#include "settings/storedranges.h"
#include "settings/sysconfiguration.h"

using vz::DisplayHooks;
using vz::DisplayFrame;
using vz::DisplayHost;

namespace vz {
FragmentServices& FragmentHooks() {
  static FragmentServices services;
  return services;
}
}  // namespace vz

namespace {

constexpr const char* kSection = "FragmentUnwrapper";
constexpr const char* kNoSweep = "В режиме Анализ должно быть открыто окно ВР";
constexpr COLORREF kGrey = 0x808080;
constexpr COLORREF kMarkerGrey = 0x9b9b9b;
constexpr COLORREF kRed = 0x0000FF;
constexpr int kLeft = 30, kTop = 30;
// The analysis span is read in pieces of this size.
constexpr int64_t kSpanPieceBytes = 256 * 1024;

QRgb Px(COLORREF c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

bool HasFrame() {
  auto& h = vz::FragmentHooks();
  return h.hasFrame ? h.hasFrame() : DisplayHost::Frame() != nullptr;
}
bool Analysis() {
  auto& h = vz::FragmentHooks();
  return h.analysisMode ? h.analysisMode() : DisplayHost::AnalysisMode();
}

QFont BoldFont() { return vz::CellHeightFont(QStringLiteral("Arial Cyr"), 14, QFont::Bold); }
QFont PlainFont() { return vz::CellHeightFont(QStringLiteral("Arial Cyr"), 14, QFont::Medium); }
QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

bool TimeSweepOf(vz::TimeSweepView& v) {
  if (auto& h = vz::FragmentHooks(); h.timeSweep) return h.timeSweep(v);
  DisplayFrame* f = DisplayHost::Frame();
  CTimeUnwrapper* ts = f ? f->TimeSweep() : nullptr;
  if (!ts) return false;
  v.scroll = ts->m_nScrollPos;
  v.markerCentre = ts->m_nMarkerPos;
  v.markerHalfWidth = ts->m_nMarkerHalfWidth;
  v.compression = ts->Compression();
  return true;
}

bool PeakPairOf(vz::FragmentServices::PeakPair& p) {
  if (auto& h = vz::FragmentHooks(); h.peakPair) return h.peakPair(p);
  DisplayFrame* f = DisplayHost::Frame();
  CCexUnwrapper* plane = f ? f->ComplexPlane(1) : nullptr;
  CUnwConfigDlg* sheet = DisplayHost::DisplaySheet();
  if (!plane || !plane->m_bPeakToPeak || !sheet) return false;
  UnwDisplayConfig rec{};
  sheet->GetDisplaySettings(rec);
  p.channel = rec.CexWindows[0].MainChannel - 1;
  p.compression = plane->CompressionFactor();
  for (int c = 0; c < 16; ++c) p.frames[c] = plane->m_nPeakFrames[c];
  return true;
}

std::pair<int32_t, int32_t> TimeSweepSpan() {
  if (auto& h = DisplayHooks(); h.timeSweepSpan) return h.timeSweepSpan();
  DisplayFrame* f = DisplayHost::Frame();
  if (!f) return {0, 0};
  return f->MarkedSpan();
}

std::pair<int16_t, int16_t> ReadSample(int64_t n) {
  if (auto& h = vz::FragmentHooks(); h.readSample) return h.readSample(n);
  DisplayFrame* f = DisplayHost::Frame();
  CAcquisition* a = f ? f->AcquisitionObject() : nullptr;
  if (!a || n < 0 || n > INT32_MAX - 2) return {0, 0};
  const SamplePair p = a->ReadTempSamples(static_cast<int>(n), 1);
  return {static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)};
}

int32_t SampleCount() {
  if (auto& h = vz::FragmentHooks(); h.sampleCount) return h.sampleCount();
  DisplayFrame* f = DisplayHost::Frame();
  return f ? f->SampleCountOfFrame() : 0;
}

// The zone rows of one trace's thresholds; a threshold of 0 has no zone.
vz::ZoneRows ZonesOf(const CFragmentUnwrapper& w, int32_t t1, int32_t t2, int row, int h, int offset) {
  vz::ZoneRows z;
  z.y2u = t2 > 0 ? w.SampleToY(-t2, row, h) - offset : INT32_MIN;
  z.y2d = t2 > 0 ? w.SampleToY(t2, row, h) - offset : INT32_MAX;
  z.y1u = t1 > 0 ? w.SampleToY(-t1, row, h) - offset : (t2 > 0 ? z.y2u : INT32_MIN);
  z.y1d = t1 > 0 ? w.SampleToY(t1, row, h) - offset : (t2 > 0 ? z.y2d : INT32_MAX);
  return z;
}

// One zone-coloured segment from column x0 to x1.
void ZoneSegment(vz::SweepRaster& r, const vz::ZoneRows& z, int x0, int x1, int prevY, int y, QRgb chan, QRgb l1,
                 QRgb l2) {
  vz::SweepSegment seg[5];
  const int n = vz::ThresholdSegments(x1, prevY, y, z, seg);
  for (int i = 0; i < n; ++i) {
    const int a = std::abs(seg[i].zone);
    const int sx0 = seg[i].x0 == x1 - 1 ? x0 : seg[i].x0;
    r.Line(sx0, seg[i].y0, seg[i].x1, seg[i].y1, a == 0 ? chan : a == 1 ? l1 : l2);
  }
}

}  // namespace

struct CFragmentUnwrapper::Inputs {
  vz::SweepDisplayInputs disp;
  vz::SweepConfig cfg;
  std::shared_ptr<SysConfiguration> sys;
  bool haveCfg = false;
  bool haveSheet = false;
  int d = 16, m = 15;
  vz::SweepRows rows;
  bool Active(int c, int k) const { return k == 0 ? disp.activeX[c] != 0 : disp.activeY[c] != 0; }
};

CFragmentUnwrapper::Inputs CFragmentUnwrapper::TakeInputs() {
  Inputs in;
  auto sys = std::make_shared<SysConfiguration>();
  in.haveCfg = DisplayHost::GetSysConfig(*sys);
  if (in.haveCfg) {
    in.cfg = vz::SweepConfigFrom(*sys);
    in.sys = sys;
  }
  UnwDisplayConfig rec{};
  if (auto& h = vz::FragmentHooks(); h.getDisplaySettings) {
    in.haveSheet = h.getDisplaySettings(rec);
  } else if (CUnwConfigDlg* sheet = DisplayHost::DisplaySheet()) {
    sheet->GetDisplaySettings(rec);
    in.haveSheet = true;
  }
  if (in.haveSheet) in.disp = vz::SweepInputsFrom(rec);
  if (!HasFrame() || !in.haveSheet || !in.haveCfg) {
    // The trace flags from the profile; no threshold lines without a configuration.
    vz::ProfileFile& prof = vz::AppProfile();
    const std::string sec(vz::kUnwProfileSection);
    int32_t colours[16], xs[16], ys[16];
    vz::ReadDisplayList(prof.GetString(sec, "ChanColors"), colours, 16, 0);
    vz::ReadDisplayList(prof.GetString(sec, "TFActiveChannelsX"), xs, 16, 0);
    vz::ReadDisplayList(prof.GetString(sec, "TFActiveChannelsY"), ys, 16, 0);
    for (int c = 0; c < 16; ++c) {
      if (!in.haveSheet) in.disp.chanColors[c] = static_cast<COLORREF>(colours[c]);
      in.disp.activeX[c] = xs[c];
      in.disp.activeY[c] = ys[c];
    }
  }
  in.d = std::clamp(DisplayHost::ChannelCount(1), 1, 16);
  in.m = std::clamp(DisplayHost::ChannelCount(2), 0, 16);
  in.rows = vz::BuildSweepRows(in.disp, in.m, in.d);
  m_strRowLabels = in.rows.labels;
  m_nRows = static_cast<uint8_t>(std::max(1, in.rows.count));
  if (DisplayHost::RangeSelection() >= 0 && !DisplayHost::RangeDroppedDown())
    m_nScale = vz::RangeIndexToScale(DisplayHost::RangeSelection());
  return in;
}

// ---------------------------------------------------------------------------
// Construction and state

CFragmentUnwrapper::CFragmentUnwrapper(QWidget* parent) : QMdiSubWindow(parent) {
  setWindowTitle(QStringLiteral("Фрагмент"));
  setAttribute(Qt::WA_DeleteOnClose, true);
  m_samples.assign(vz::kFragmentSampleValues, 0);
  m_pHistory.reserve(vz::kFragmentHistoryValues);

  auto* holder = new QWidget(this);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_client = new QWidget(holder);
  m_client->setAttribute(Qt::WA_OpaquePaintEvent);
  m_client->setMouseTracking(true);
  m_client->installEventFilter(this);
  m_client->setMinimumSize(100, 60);
  layout->addWidget(m_client, 1);
  m_pScroll = new QScrollBar(Qt::Horizontal, holder);
  layout->addWidget(m_pScroll);
  setWidget(holder);

  m_dlgBar.setParent(m_client);
  m_dlgBar.Create(vz::res::IDD_DLGBAR_TIME);
  m_dlgBar.move(0, 0);
  if (m_dlgBar.m_RangeCombo && m_dlgBar.m_RangeCombo->count() > 9) m_dlgBar.m_RangeCombo->setCurrentIndex(9);
  for (int id : {vz::res::IDC_CHANNEL_LABEL, vz::res::IDC_CHANNEL_COMBO, vz::res::IDC_FRAGMENT_EDIT,
                 vz::res::IDC_FRAGMENT_SPIN, vz::res::IDC_FRAGMENT_LABEL})
    m_dlgBar.ShowControl(id, false);
  m_dlgBar.m_nKind = 6;
  m_dlgBar.m_nCompression = 1;
  if (HasFrame()) m_dlgBar.EnableControl(vz::res::IDC_COMPRESSION_EDIT, !Analysis());
  m_dlgBar.UpdateData(false);
  m_dlgBar.show();

  m_pScroll->setRange(0, 1);
  m_pScroll->setValue(m_nScrollPos);
  m_pScroll->hide();
  m_pScroll->setEnabled(false);
  connect(m_pScroll, &QScrollBar::actionTriggered, this, [this](int action) {
    vz::ScrollCode code;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = vz::ScrollCode::LineLeft; break;
      case QAbstractSlider::SliderSingleStepAdd: code = vz::ScrollCode::LineRight; break;
      case QAbstractSlider::SliderPageStepSub: code = vz::ScrollCode::PageLeft; break;
      case QAbstractSlider::SliderPageStepAdd: code = vz::ScrollCode::PageRight; break;
      case QAbstractSlider::SliderToMinimum: code = vz::ScrollCode::Left; break;
      case QAbstractSlider::SliderToMaximum: code = vz::ScrollCode::Right; break;
      case QAbstractSlider::SliderMove: code = vz::ScrollCode::ThumbTrack; break;
      default: return;
    }
    OnHScroll(code, m_pScroll->sliderPosition());
    m_pScroll->setSliderPosition(m_nScrollPos);
  });

  if (DisplayFrame* f = DisplayHost::Frame()) f->AdoptDisplayWindow(this);
  resize(673, 387);
  hide();
}

CFragmentUnwrapper::~CFragmentUnwrapper() { OnDestroy(); }

void CFragmentUnwrapper::OnDestroy() {
  if (m_destroyed) return;
  m_destroyed = true;
  NotifyStop();
  SaveState();
  if (DisplayFrame* f = DisplayHost::Frame(); f && f->ForgetDisplayWindow(this)) {
    for (int kind : {1, 2, 3, 4, 5}) f->RedrawDisplays(kind, 0);
    f->RefreshCommands();
  }
  m_pHistory.clear();
  m_pHistory.shrink_to_fit();
}

vz::FragmentView CFragmentUnwrapper::SpanView() const {
  vz::FragmentView v;
  v.clientWidth = m_client->width();
  v.markerCentre = m_nMarkerPos;
  v.markerHalfWidth = m_nMarkerHalfWidth;
  v.compression = m_dlgBar.m_nCompression;
  v.scroll = m_nScrollPos;
  return v;
}

void CFragmentUnwrapper::RestoreState() {
  vz::ProfileFile& prof = vz::AppProfile();
  vz::RestoreWindowRect(*this, kSection, vz::Rect{177, 350, 850, 737}, vz::StoredShowState(kSection, 1),
                        "Невозможно восстановить позицию окна Фрагмент", m_rcRestore);
  int index = vz::InStoredRange(prof.GetInt(kSection, "DiapazonIndex", 0), vz::kRangeIndexRange, 0);
  if (HasFrame() && DisplayHost::RangeSelection() >= 0) index = DisplayHost::RangeSelection();
  m_nScale = vz::RangeIndexToScale(index);
  if (m_dlgBar.m_RangeCombo && index >= 0 && index < m_dlgBar.m_RangeCombo->count())
    m_dlgBar.m_RangeCombo->setCurrentIndex(index);
  m_dlgBar.m_nCompression = std::clamp(prof.GetInt(kSection, "CompressValue", 1), 1, 500);
  m_dlgBar.m_bX = prof.GetInt(kSection, "FragCheckX", 0) ? 1 : 0;
  m_dlgBar.m_bY = prof.GetInt(kSection, "FragCheckY", 0) ? 1 : 0;
  if (m_dlgBar.m_XCheck) m_dlgBar.m_XCheck->setChecked(m_dlgBar.m_bX);
  if (m_dlgBar.m_YCheck) m_dlgBar.m_YCheck->setChecked(m_dlgBar.m_bY);
  m_dlgBar.UpdateData(false);
}

void CFragmentUnwrapper::SaveState() {
  if (isMinimized()) return;
  vz::ProfileBatch batch(vz::AppProfile());  // the window's keys are written at once
  vz::SaveWindowRect(*this, kSection, m_rcRestore);
  vz::ProfileFile& prof = vz::AppProfile();
  prof.WriteInt(kSection, "WinState", isMaximized() ? 3 : 1);
  prof.WriteInt(kSection, "DiapazonIndex", m_dlgBar.m_RangeCombo ? m_dlgBar.m_RangeCombo->currentIndex() : 0);
  // In analysis mode the window sets its compression itself; the operator's
  // value is the one kept by the main frame.
  int compression = m_dlgBar.m_nCompression;
  if (DisplayFrame* f = DisplayHost::Frame(); f && f->InAnalysisMode()) compression = f->SavedFragmentCompression();
  prof.WriteInt(kSection, "CompressValue", std::max(1, compression));
  prof.WriteInt(kSection, "FragCheckX", m_dlgBar.m_bX ? 1 : 0);
  prof.WriteInt(kSection, "FragCheckY", m_dlgBar.m_bY ? 1 : 0);
}

void CFragmentUnwrapper::closeEvent(QCloseEvent* e) {
  // Closed from its system menu: destroyed like the main frame's command.
  OnDestroy();
  QMdiSubWindow::closeEvent(e);
}

void CFragmentUnwrapper::changeEvent(QEvent* e) {
  QMdiSubWindow::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && !isMaximized() && !isMinimized() && !m_rcRestore.isEmpty()) {
    const QRect r = m_rcRestore;
    m_rcRestore = QRect();
    setGeometry(r);
  }
}

void CFragmentUnwrapper::resizeEvent(QResizeEvent* e) {
  QMdiSubWindow::resizeEvent(e);
  EnsureCanvas();
}

void CFragmentUnwrapper::EnsureCanvas() {
  const QSize s = m_client->size();
  if (s.isEmpty()) {
    // A client without area has no canvas and draws nothing.
    m_canvas = QImage();
    m_stripValid = false;
    return;
  }
  if (m_canvas.size() == s || m_canvasRefusal.Refused(s)) return;
  if (m_painting) {
    QMetaObject::invokeMethod(this, [this] { RedrawNow(); }, Qt::QueuedConnection);
    return;
  }
  m_stripValid = false;
  m_canvas = vz::NewCanvas(s, ButtonFace(), this, m_canvasRefusal);
  // No canvas for this size: nothing is drawn, and no redraw is asked for.
  if (m_canvas.isNull()) return;
  if (isVisible()) RedrawNow();
}

bool CFragmentUnwrapper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_client) {
    switch (event->type()) {
      case QEvent::Paint: {
        QPainter p(m_client);
        for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) vz::BlitCanvas(p, m_canvas, r);
        return true;
      }
      case QEvent::Resize:
        EnsureCanvas();
        break;
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) OnLButtonDown(me->position().toPoint().x(), me->position().toPoint().y());
        return true;
      }
      case QEvent::MouseButtonRelease:
        OnLButtonUp();
        return true;
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        OnMouseMove(me->position().toPoint().x(), me->position().toPoint().y());
        return true;
      }
      case QEvent::Leave:
        m_bDragging = 0;
        break;
      default:
        break;
    }
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Notifications

void CFragmentUnwrapper::NotifyNewData() {
  m_bNewData = 1;
  RedrawNow();
}

void CFragmentUnwrapper::ResetData() {
  m_bScrolling = 0;
  m_nHistoryFrames = 0;
  m_nBufferedFrames = 0;
  m_pHistory.clear();
  std::fill(m_samples.begin(), m_samples.end(), int16_t{0});
  m_bClear = 1;
  m_stripValid = false;
}

void CFragmentUnwrapper::RedrawNow() {
  if (m_painting) return;
  EnsureCanvas();
  m_painting = true;
  OnPaint();
  m_painting = false;
  // What the draws since the last update changed; a paint that noted
  // nothing shows the whole client, as ever.
  if (m_shownAnew.isEmpty())
    m_client->update();
  else
    m_client->update(m_shownAnew);
  m_shownAnew = QRegion();
}

int CFragmentUnwrapper::SampleToY(int32_t value, int row, int rowHeight) const {
  return vz::SampleToY(value, row, rowHeight, m_nScale, m_origin).y;
}

void CFragmentUnwrapper::TakeOrigin() {
  m_origin = !HasFrame() ? vz::SweepOrigin::NoFrame
                         : (Analysis() ? vz::SweepOrigin::Plot : vz::SweepOrigin::LiveWindow);
}

QImage CFragmentUnwrapper::PlotView() {
  // The canvas's pixels from (30, 30) on: what is drawn here is on the
  // screen at once, without a copy.
  const int w = m_canvas.width() - kLeft, h = m_canvas.height() - kTop;
  if (w <= 0 || h <= 0) return QImage();
  uchar* bits = m_canvas.bits() + static_cast<ptrdiff_t>(kTop) * m_canvas.bytesPerLine() + kLeft * 4;
  return QImage(bits, w, h, m_canvas.bytesPerLine(), QImage::Format_RGB32);
}

int CFragmentUnwrapper::DecimateMinMax(int16_t* frames, int count) const {
  if (count <= 0) return 0;
  return static_cast<int>(
      vz::DecimateMinMax(frames, static_cast<size_t>(count), DisplayHost::ChannelCount(1), m_dlgBar.m_nCompression));
}

// ---------------------------------------------------------------------------
// Painting

void CFragmentUnwrapper::OnPaint() {
  vz::MessageGuard guard;
  EnsureCanvas();
  if (m_canvas.isNull()) return;
  TakeOrigin();  // the modes do not change during a paint
  if (m_bNewData) {
    if (m_bClear) {
      m_nSweepX = kLeft;
      m_bClear = 0;
      DrawFrame(m_canvas.rect());
      return;
    }
    const int d = std::clamp(DisplayHost::ChannelCount(1), 1, 16);
    const size_t stride = static_cast<size_t>(3 * d);
    if (auto& h = DisplayHooks(); h.getLastBlock || DisplayHost::Frame()) {
      auto block = std::make_unique<ProcessedBlock>();
      if (h.getLastBlock) h.getLastBlock(*block);
      else DisplayHost::Frame()->CopyLastBlock(*block);
      int frames = static_cast<int>(std::min<uint64_t>(block->count, kBlockValues / stride));
      // The buffer holds 49152 values: a block that does not fit makes the
      // frames already held be drawn first.
      if ((static_cast<size_t>(m_nBufferedFrames) + frames) * stride > m_samples.size() && m_nBufferedFrames > 0)
        DrawLive(m_samples, m_nBufferedFrames);
      frames = std::min<int>(frames, static_cast<int>(m_samples.size() / stride) - m_nBufferedFrames);
      if (frames > 0) {
        std::memcpy(m_samples.data() + m_nBufferedFrames * stride, block->values,
                    static_cast<size_t>(frames) * stride * sizeof(int16_t));
        m_nBufferedFrames += frames;
      }
    }
    if (m_nBufferedFrames > 2 * std::max(1, m_dlgBar.m_nCompression)) DrawLive(m_samples, m_nBufferedFrames);
    m_bNewData = 0;
    return;
  }
  if (HasFrame() && Analysis()) {
    m_bScrolling = 0;
    if (vz::FileProduction::Running()) {
      QPointer<CFragmentUnwrapper> self(this);
      vz::FileProduction::WhenDone(this, [self] {
        if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->RedrawNow(); }, Qt::QueuedConnection);
      });
      return;
    }
    DrawAnalysisFragment();
    return;
  }
  DrawFrame(m_canvas.rect());
}

void CFragmentUnwrapper::DrawFrame(const QRect& client) {
  m_stripValid = false;
  m_shownAnew += m_client->rect();
  const Inputs in = TakeInputs();
  const int right = client.width(), bottom = client.height();
  QPainter p(&m_canvas);
  const QColor face = ButtonFace();
  p.fillRect(0, 0, right, kTop - 1, face);
  p.fillRect(kLeft, kTop - 1, right - kLeft, bottom - kTop + 1, vz::ColorFromRef(in.disp.background));
  p.fillRect(0, kTop - 1, kLeft, bottom - kTop + 1, face);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(0, kTop, kLeft, kTop);
  const int h = std::max(0, (bottom - (kTop - 1)) / m_nRows);
  p.end();
  vz::SweepRaster ras(m_canvas, 0, 0, QRect(kLeft, kTop - 1, right - kLeft, bottom - kTop + 1));
  for (int r = 0; r < static_cast<int>(in.rows.labels.size()); ++r)
    ras.DottedHLine(kLeft, right - 1, h / 2 + kTop + r * h, Px(kGrey));
  if (in.haveCfg && in.cfg.prPorogVkl && h > 0) {
    const int hh = vz::SweepRowHeight(bottom, m_nRows);
    for (int r = 0; r < static_cast<int>(in.rows.rows.size()); ++r) {
      const vz::SweepRow& row = in.rows.rows[r];
      const int c = row.channel;
      if (!(c == 0 || !in.cfg.useFirstChannel || c == 15)) continue;
      if (c >= in.m && c != 15) continue;
      int32_t v[4] = {0, 0, 0, 0};
      if (c != 15) {
        const vz::TraceThresholds t = vz::ThresholdsOf(in.cfg, c, row.component);
        v[0] = static_cast<int32_t>(t.t1);
        v[1] = -v[0];
        v[2] = static_cast<int32_t>(t.t2);
        v[3] = -v[2];
      } else if (row.component == 1) {
        v[2] = v[3] = -static_cast<int32_t>(in.cfg.nomZazor / 4000.0 * 6553.6);
      }
      for (int32_t value : v) {
        const int y = SampleToY(value, r, hh);
        ras.Line(kLeft, y, right - 1, y, Px(kGrey));
      }
    }
  }
  QPainter labels(&m_canvas);
  labels.setFont(BoldFont());
  labels.setPen(vz::ColorFromRef(kRed));
  for (int r = 0; r < static_cast<int>(in.rows.labels.size()); ++r) {
    const int y = h / 2 + kTop + r * h;
    labels.fillRect(QRect(5, y - 7, kLeft - 5, 15), face);
    labels.drawText(QRect(5, y - 7, kLeft - 5, 16), Qt::AlignLeft | Qt::AlignTop,
                    QString::fromStdString(in.rows.labels[r]));
  }
}

std::string CFragmentUnwrapper::Readout(const Inputs& in, int r) const {
  if (SampleCount() == 0) return "0,000";
  const auto [first, last] = TimeSweepSpan();
  const int64_t mid = (static_cast<int64_t>(first) + last) / 2;
  const int d = in.d;
  const vz::SweepRow& row = in.rows.rows[r];
  const int ch = row.channel;
  auto [x, y] = ReadSample(mid * 3 * d + ch * 3);
  int32_t X = x, Y = y;
  if (in.sys) {
    SysConfiguration cfg = *in.sys;
    const bool asStored = in.cfg.prPorogVkl && in.cfg.sortingEx;
    HardwareRecord hw{};
    const bool gap = cfg.DopChan.DopVklKorr && DisplayHost::GetHardwareRecord(hw) && hw.DopChan != 0;
    cfg.DopChan.GapKorrKoef = 1000;
    if (gap) {
      // The additional channel is the frame's last data channel.
      auto [gx, gy] = ReadSample(mid * 3 * d + (d - 1) * 3);
      vz::SignalPoint g{gx, gy};
      if (!asStored) g = vz::RotateChannel(gx, gy, 15, cfg);
      cfg.DopChan.GapKorrKoef = vz::GapCorrection(g.y, cfg);
    }
    if (!asStored && ch != 15) {
      const vz::SignalPoint p = vz::RotateChannel(X, Y, ch, cfg);
      X = p.x;
      Y = p.y;
    }
  }
  const int32_t value = row.component == 0 ? X : -Y;
  return vz::FormatFixed(value * 4.0 / 6553.6, 3);
}

void CFragmentUnwrapper::DrawFrameToBitmap(QImage& bitmap, const QRect& R) {
  m_stripValid = false;
  const Inputs in = TakeInputs();
  const bool analysis = HasFrame() && Analysis();
  const int right = R.right() + 1, bottom = R.bottom() + 1;
  bitmap.fill(vz::ColorFromRef(in.disp.background));
  QPainter s(&m_canvas);
  const QColor face = ButtonFace();
  s.fillRect(0, kTop, kLeft, m_canvas.height() - kTop, face);
  s.setPen(QPen(Qt::black, 1));
  s.drawLine(0, kTop, kLeft, kTop);
  const int plotRight = analysis ? right - 40 : right;
  {
    QPainter b(&bitmap);
    if (analysis) {
      b.fillRect(QRect(right - 40, R.top(), 40, bottom - R.top()), face);
      b.setPen(QPen(Qt::black, 1));
      b.drawLine(right - 40, R.top(), right - 1, R.top());
    }
  }
  const int h = std::max(0, (bottom - R.top() - kTop) / m_nRows);
  vz::SweepRaster braster(bitmap, 0, 0, bitmap.rect());
  for (int r = 0; r < static_cast<int>(in.rows.labels.size()); ++r)
    braster.DottedHLine(R.left(), plotRight - 1, h / 2 + r * h, Px(kGrey));
  // The sub-marker is placed first: the read-outs show the span it marks.
  const bool marker = analysis && !m_bNewData;
  if (marker) {
    vz::SubMarker mk{m_nMarkerPos, m_nMarkerHalfWidth};
    vz::PlaceSubMarker(mk, right);
    m_nMarkerPos = mk.pos;
    m_nMarkerHalfWidth = mk.halfWidth;
  }
  // The labels on the canvas; in analysis mode the read-outs in the strip.
  s.setFont(BoldFont());
  s.setPen(vz::ColorFromRef(kRed));
  m_strReadouts.clear();
  QPainter b(&bitmap);
  b.setFont(PlainFont());
  b.setPen(vz::ColorFromRef(kRed));
  b.setClipRect(QRect(R.left(), R.top(), right - R.left(), bottom - R.top()));
  for (int r = 0; r < static_cast<int>(in.rows.labels.size()); ++r) {
    const int c = h / 2 + r * h;
    s.fillRect(QRect(5, c + 23, kLeft - 5, 15), face);
    s.drawText(QRect(5, c + 23, kLeft - 5, 16), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(in.rows.labels[r]));
    if (analysis) {
      const std::string text = Readout(in, r);
      m_strReadouts.push_back(text);
      b.drawText(QRect(right - 35, c - 5, 35, 16), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text));
    }
  }
  b.end();
  if (marker) {
    const QRgb grey = Px(kMarkerGrey) & 0xFFFFFFu;
    braster.XorVLine(m_nMarkerPos, R.top(), bottom - 1, grey, 2, false);
    if (m_nMarkerPos - m_nMarkerHalfWidth > 0)
      braster.XorVLine(m_nMarkerPos - m_nMarkerHalfWidth, R.top(), bottom - 1, grey, 1, true);
    if (m_nMarkerPos + m_nMarkerHalfWidth < right - 40)
      braster.XorVLine(m_nMarkerPos + m_nMarkerHalfWidth, R.top(), bottom - 1, grey, 1, true);
  }
  for (int y : BitmapThresholdRows(in, h, analysis)) braster.Line(R.left(), y, plotRight - 1, y, Px(kGrey));
}

std::vector<int> CFragmentUnwrapper::BitmapThresholdRows(const Inputs& in, int h, bool analysis) const {
  std::vector<int> ys;
  if (!in.haveCfg || !in.cfg.prPorogVkl || h <= 0) return ys;
  for (int r = 0; r < static_cast<int>(in.rows.rows.size()); ++r) {
    const vz::SweepRow& row = in.rows.rows[r];
    const int c = row.channel;
    if (c >= in.m || !(c == 0 || !in.cfg.useFirstChannel)) continue;
    const vz::TraceThresholds t = vz::ThresholdsOf(in.cfg, c, row.component);
    const int32_t v[4] = {static_cast<int32_t>(t.t1), -static_cast<int32_t>(t.t1), static_cast<int32_t>(t.t2),
                          -static_cast<int32_t>(t.t2)};
    for (int32_t value : v) ys.push_back(SampleToY(value, r, h) - (analysis ? 0 : kTop));
  }
  return ys;
}

CFragmentUnwrapper::StripFrameKey CFragmentUnwrapper::StripKeyOf(const Inputs& in) const {
  // What the frame of the strip chart is drawn from.
  StripFrameKey key;
  key.size = m_canvas.size();
  key.rows = m_nRows;
  key.background = in.disp.background;
  key.face = ButtonFace().rgb();
  key.origin = static_cast<int>(m_origin);
  key.analysis = HasFrame() && Analysis();
  key.labels = in.rows.labels;
  key.lines = BitmapThresholdRows(in, std::max(0, (m_canvas.height() - kTop) / m_nRows), key.analysis);
  return key;
}

void CFragmentUnwrapper::PrepareStripFrame(QImage& bitmap, StripFrameKey key) {
  if (m_stripValid && key == m_stripKey && m_stripFrame.size() == bitmap.size()) {
    // Only the rows the traces of the last paint drew on are put back.
    uchar* dst = bitmap.bits();
    const qsizetype bpl = bitmap.bytesPerLine();
    const size_t rowBytes = static_cast<size_t>(bitmap.width()) * 4;
    for (const auto& [from, to] : m_stripDirty)
      for (int y = from; y <= to; ++y) std::memcpy(dst + y * bpl, m_stripFrame.constScanLine(y), rowBytes);
  } else {
    DrawFrameToBitmap(bitmap, QRect(0, 0, m_canvas.width(), m_canvas.height()));
    m_stripFrame = bitmap.copy();
    m_stripKey = std::move(key);
    m_stripValid = true;
    // Which rows of the frame are of one colour from the third column on
    // (the first two are drawn anew at every paint).
    const int w = m_stripFrame.width();
    m_stripRowColour.assign(static_cast<size_t>(m_stripFrame.height()), 0);
    m_stripRowPlain.assign(static_cast<size_t>(m_stripFrame.height()), 0);
    for (int y = 0; y < m_stripFrame.height() && w > 2; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(m_stripFrame.constScanLine(y));
      m_stripRowColour[static_cast<size_t>(y)] = row[2];
      m_stripRowPlain[static_cast<size_t>(y)] = std::all_of(row + 2, row + w, [&](QRgb p) { return p == row[2]; });
    }
  }
  m_stripDirty.clear();
}

void CFragmentUnwrapper::Indicate(int level, const vz::SweepConfig& cfg) {
  if (!cfg.prPorogVkl) return;
  if (level > 0 && cfg.signalize) DisplayHost::RaiseIndication(level);
  if ((cfg.outputs[0] || cfg.outputs[1] || cfg.outputs[2]) && level == 2) DisplayHost::StartOutputs();
}

void CFragmentUnwrapper::DrawLive(std::vector<int16_t>& frames, int count) {
  const Inputs in = TakeInputs();
  const vz::SweepConfig& cfg = in.cfg;
  const int d = in.d;
  const size_t stride = static_cast<size_t>(3 * d);
  const int width = m_canvas.width();
  const int h = vz::SweepRowHeight(m_canvas.height(), m_nRows);
  const int n = DecimateMinMax(frames.data(), count);
  const QRgb lc[4] = {Px(cfg.porogColor[0]), Px(cfg.porogColor[1]), Px(cfg.porogColor[2]), Px(cfg.porogColor[3])};
  int L = 0;

  // Per trace: its row, pens and zones.
  struct Trace {
    bool shown = false;
    int row = 0;
    QRgb chan = 0;
    bool zoned = false;
    vz::ZoneRows zones, bitmapZones;
    vz::TraceThresholds t;
    int base = 0;  // y of the value 0, as SampleToY places it
  };
  std::array<Trace, 32> tr{};
  // SampleToY of this drawing, worked out once: the same clamp and scaling.
  const int32_t scale = std::max(1, m_nScale), limit = 32768 / scale;
  const int64_t mul = static_cast<int64_t>(h) * scale;
  auto scaled = [limit, mul](int32_t v) {
    return static_cast<int>(static_cast<int64_t>(std::clamp(v, -limit, limit)) * mul / 65536);
  };
  {
    int row = 0;
    for (int c = 0; c < d; ++c) {
      if (!vz::SweepChannelShown(c, in.m, in.d)) continue;
      for (int k = 0; k < 2; ++k) {
        Trace& t = tr[2 * c + k];
        t.t = vz::ThresholdsOf(cfg, c, k);
        if (!in.Active(c, k)) continue;
        t.shown = true;
        t.row = row++;
        t.base = SampleToY(0, t.row, h);
        t.chan = Px(in.disp.chanColors[c]);
        const int32_t t1 = static_cast<int32_t>(t.t.t1), t2 = static_cast<int32_t>(t.t.t2);
        t.zoned = cfg.isPorogColor && cfg.prPorogVkl && (c == 0 || !cfg.useFirstChannel) && (t1 != 0 || t2 != 0);
        if (t.zoned) {
          t.zones = ZonesOf(*this, t1, t2, t.row, h, 0);
          t.bitmapZones = ZonesOf(*this, t1, t2, t.row, h, kTop);
        }
      }
    }
  }

  if (!m_bScrolling) {
    m_stripValid = false;
    m_shownAnew += m_client->rect();
    const QRect plot(0, kTop, width, m_canvas.height() - kTop);
    const QRgb first = Px(m_crFirstPoint);
    // What drawing a run of frames leaves behind.
    struct State {
      std::array<int32_t, 32> prevY, levelOf;
      int maxLevel = 0, lastY = 0;
    };
    // Draws frames `from` .. `to` - 1, the first at column x, with `ras`
    // (or, without `paint`, only works out what they leave behind).
    // Where trace (c, k) of a frame lies.
    auto yAt = [&](const int16_t* fr, int c, int k) {
      return tr[2 * c + k].base + scaled(k == 0 ? -int32_t{fr[3 * c]} : int32_t{fr[3 * c + 1]});
    };
    auto drawFrames = [&](vz::SweepRaster& ras, int from, int to, int x, State& st, bool paint) {
      for (int i = from; i < to; ++i, ++x) {
        const int16_t* fr = frames.data() + static_cast<size_t>(i) * stride;
        bool level2 = false;
        for (int c = 0; c < d; ++c) {
          for (int k = 0; k < 2; ++k) {
            const int slot = 2 * c + k;
            const Trace& t = tr[slot];
            if (!t.shown) continue;
            const int32_t v = k == 0 ? -int32_t{fr[3 * c]} : int32_t{fr[3 * c + 1]};
            const int y = yAt(fr, c, k);
            st.lastY = y;
            if (cfg.signalize && c != d - 1 && (c == 0 || !cfg.useFirstChannel)) {
              const int level = vz::ThresholdLevel(std::fabs(static_cast<double>(v)), t.t.t1, t.t.t2);
              st.levelOf[slot] = level;
              st.maxLevel = std::max(st.maxLevel, level);
              if (level == 2) level2 = true;
            }
            if (!paint) {
            } else if (x == kLeft) {
              ras.Point(x, y, first);
            } else if (c == 14) {
              if (k == 1 && cfg.prPorogVkl) {
                const int mid = t.row * h + h / 2 + kTop;
                if (level2) ras.Line(x, mid, x, t.row * h + kTop, t.chan);
                else ras.Line(x - 1, mid, x, mid, t.chan);
              }
            } else if (t.zoned) {
              const QRgb colours[3] = {t.chan, lc[k], lc[2 + k]};
              ras.ZonedStep(x, st.prevY[slot], y, t.zones, colours);
            } else {
              ras.Step(x, st.prevY[slot], y, t.chan);
            }
            st.prevY[slot] = y;
          }
        }
      }
    };
    // The frames up to the right edge. The one drawn there wraps the sweep:
    // the frame is drawn anew, the chart starts moving, and the rest of the
    // block is dropped; what the frames drew before is cleared, so it is
    // not drawn, only what they leave behind is worked out.
    const int x0 = m_nSweepX;
    const int run = x0 + 1 >= width ? std::min(n, 1) : std::min(n, width - x0);
    const bool wraps = run > 0 && x0 + run >= width;
    State st{m_nPrevY, m_nTraceLevel, 0, m_nLastY};
    if (wraps) {
      vz::SweepRaster ras(m_canvas, 0, 0, plot);
      drawFrames(ras, 0, run, x0, st, false);
    } else {
      vz::DrawInParts(
          0, run, x0, plot, st, [&](const QRect& clip) { return vz::SweepRaster(m_canvas, 0, 0, clip); },
          [&](vz::SweepRaster& ras, int from, int to, int x, State& s) { drawFrames(ras, from, to, x, s, true); },
          [&](int frame, State& s) {
            const int16_t* fr = frames.data() + static_cast<size_t>(frame - 1) * stride;
            for (int c = 0; c < d; ++c)
              for (int k = 0; k < 2; ++k)
                if (tr[2 * c + k].shown) s.prevY[2 * c + k] = yAt(fr, c, k);
          },
          [&](const State& part) { L = std::max(L, part.maxLevel); });
    }
    m_nPrevY = st.prevY;
    m_nTraceLevel = st.levelOf;
    m_nLastY = st.lastY;
    L = std::max(L, st.maxLevel);
    if (!wraps) {
      m_nSweepX = x0 + run;
    } else {
      m_nSweepX = kLeft;
      DrawFrame(m_canvas.rect());
      m_bScrolling = 1;
      if (run < n) {
        // The sweep has wrapped: the rest of the block is dropped.
        vz::AppendHistory(m_pHistory, m_nHistoryFrames, frames.data(), run, static_cast<int>(stride));
        m_nBufferedFrames = 0;
        return;
      }
    }
    vz::AppendHistory(m_pHistory, m_nHistoryFrames, frames.data(), n, static_cast<int>(stride));
  } else {
    const int H = m_nHistoryFrames;
    QImage bitmap = PlotView();
    if (bitmap.isNull()) return;
    m_nSweepX = 0;
    const int W = bitmap.width(), Hb = bitmap.height();
    StripFrameKey key = StripKeyOf(in);
    const bool frameKept = m_stripValid && key == m_stripKey && m_stripFrame.size() == bitmap.size();
    const int m = vz::ShiftHistory(m_pHistory, H, frames.data(), n, static_cast<int>(stride));
    // The rows each trace draws on, put back from the frame at the next paint.
    std::array<std::pair<int, int>, 32> drawn;
    drawn.fill({INT32_MAX, INT32_MIN});
    auto mark = [&drawn](int slot, int a, int b) {
      auto& [lo, hi] = drawn[slot];
      lo = std::min({lo, a, b});
      hi = std::max({hi, a, b});
    };
    // The shown traces in drawing order, with the zone of their last value.
    struct Shown {
      int slot, c, k;
      const Trace* t;
    };
    std::array<Shown, 32> shown;
    int count = 0;
    for (int c = 0; c < d; ++c)
      for (int k = 0; k < 2; ++k)
        if (tr[2 * c + k].shown) shown[count++] = {2 * c + k, c, k, &tr[2 * c + k]};
    // Everything the traces' pixels are made of.
    std::vector<int64_t> traceKey = {h, scale, d, W, Hb, H, cfg.prPorogVkl ? 1 : 0, lc[0], lc[1], lc[2], lc[3]};
    int markerRow = -1;  // the row of the defect marks, when they are drawn
    for (int j = 0; j < count; ++j) {
      const Trace& t = *shown[j].t;
      traceKey.insert(traceKey.end(), {shown[j].slot, t.row, t.base, t.chan, t.zoned ? 1 : 0, t.bitmapZones.y2u,
                                       t.bitmapZones.y1u, t.bitmapZones.y1d, t.bitmapZones.y2d});
      if (shown[j].c == 14 && shown[j].k == 1 && cfg.prPorogVkl) markerRow = t.row;
    }
    // The pixels the dotted rows of the frame carry a trace at.
    const int dotted = static_cast<int>(in.rows.labels.size());
    auto yOf = [&](const int16_t* fr, const Shown& s) {
      const int32_t v = s.k == 0 ? -int32_t{fr[3 * s.c]} : int32_t{fr[3 * s.c + 1]};
      return s.t->base + scaled(v) - kTop;
    };
    // What each shown trace is drawn with, worked out once: the levels
    // against whole-number thresholds (|v| > t for a whole |v| is
    // |v| > floor(t)), the colours, the rows.
    struct Drawn {
      int slot, c, k, row, yBase;
      bool zoned, marks, levels;
      int64_t t1, t2;  // floor of each threshold; INT64_MAX where it does not count
      QRgb colours[3];
      vz::ZoneRows zones;
    };
    auto whole = [](double t) {
      return t > 0 ? static_cast<int64_t>(std::min(std::floor(t), 9.0e18)) : INT64_MAX;
    };
    std::array<Drawn, 32> drawnWith;
    for (int j = 0; j < count; ++j) {
      const auto [slot, c, k, tp] = shown[j];
      drawnWith[j] = {slot, c, k, tp->row, tp->base - kTop, tp->zoned, c == 14 && k == 1 && cfg.prPorogVkl,
                      c == 0 || !cfg.useFirstChannel, whole(tp->t.t1), whole(tp->t.t2),
                      {tp->chan, lc[k], lc[2 + k]}, tp->bitmapZones};
    }
    // What drawing a run of frames leaves behind.
    struct State {
      std::array<int32_t, 32> prevY, levelOf;
      int maxLevel = 0;
      bool marksUp = false;  // a defect mark went up to the top of its row
    };
    // A defect mark that went up to the top of its row drew from the row's
    // middle to its top.
    auto markUp = [&] {
      if (markerRow >= 0) mark(2 * 14 + 1, markerRow * h + h / 2, markerRow * h);
    };
    // The raster of `clip`, noting what it draws on the dotted rows.
    auto raster = [&](const QRect& clip) {
      vz::SweepRaster ras(bitmap, 0, 0, clip);
      ras.WatchRows(h / 2, h, dotted, m_stripCover.data(), W);
      return ras;
    };
    // Draws frames `from` .. `to` with `ras`, going on from `st`, and notes
    // the rows drawn on; where they are known already (`rowsKnown`) only
    // whether a defect mark went up.
    auto drawWith = [&](vz::SweepRaster& ras, int from, int to, State& st, int rowLo, int rowHi, bool rowsKnown) {
      std::array<int32_t, 32>& prevY = st.prevY;
      std::array<int32_t, 32>& levelOf = st.levelOf;
      int& L = st.maxLevel;
      for (int i = from; i <= to; ++i) {
        const int16_t* fr = m_pHistory.data() + static_cast<size_t>(i) * stride;
        const bool fresh = i >= H - m;
        bool level2 = false;
        for (int j = 0; j < count; ++j) {
          const Drawn& t = drawnWith[j];
          if (t.row < rowLo || t.row > rowHi) continue;
          const int slot = t.slot, c = t.c;
          const int32_t v = t.k == 0 ? -int32_t{fr[3 * c]} : int32_t{fr[3 * c + 1]};
          const int y = t.yBase + scaled(v);
          if (fresh) {
            const int64_t mag = v < 0 ? -int64_t{v} : v;
            const int level = mag > t.t2 ? 2 : mag > t.t1 ? 1 : 0;
            levelOf[slot] = level;
            level2 = level2 || level == 2;
            if (t.levels) L = std::max(L, level);
          }
          if (c == 14) {
            if (t.marks) {
              const int mid = t.row * h + h / 2;
              if (level2) ras.Line(i, mid, i, t.row * h, t.colours[0]);
              else ras.Line(i, mid, i + 1, mid, t.colours[0]);
              if (rowsKnown) st.marksUp = st.marksUp || level2;
              else mark(slot, mid, level2 ? t.row * h : mid);
            }
          } else {
            if (t.zoned)
              ras.ZonedStep(i + 1, prevY[slot], y, t.zones, t.colours);
            else
              ras.Step(i + 1, prevY[slot], y, t.colours[0]);
            if (!rowsKnown) mark(slot, prevY[slot], y);
          }
          prevY[slot] = y;
        }
      }
    };
    // Draws the segments from frame `from` to frame `to` into `clip`, the
    // first one from `prevY`, of the traces in rows rowLo .. rowHi, noting
    // the rows they draw on; returns the last values.
    auto draw = [&](int from, int to, const QRect& clip, std::array<int32_t, 32> prevY, int rowLo = INT32_MIN,
                    int rowHi = INT32_MAX) {
      vz::SweepRaster ras = raster(clip);
      State st{prevY, m_nTraceLevel, 0, false};
      drawWith(ras, from, to, st, rowLo, rowHi, false);
      m_nTraceLevel = st.levelOf;
      L = std::max(L, st.maxLevel);
      return st.prevY;
    };

    // Segment i joins frames i - 1 and i at columns i and i + 1. A segment
    // of old frames is the one the last paint drew m columns further right,
    // except the first (it starts from the last paint's last value) and the
    // defect marks of the frames that were new at the last paint (now they
    // are not). The first column of the new segments, and of the marks that
    // changed:
    const int changed = H - 1 - m;
    const int marksFrom = markerRow >= 0 ? std::clamp(H - m_nStripFresh - m, 2, std::max(changed, 2)) : changed;
    // The frame moves with the traces where it is the same m columns further
    // right: rows of one colour (from the third column on), and the dotted
    // middle rows, whose pixels no trace covers are put back; any other row
    // would need the whole chart.
    auto movable = [&] {
      if (m_stripRowPlain.size() != static_cast<size_t>(Hb)) return false;
      for (int y = 0; y < Hb; ++y)
        if (!m_stripRowPlain[static_cast<size_t>(y)] && (h <= 0 || y < h / 2 || (y - h / 2) % h != 0 ||
                                                         (y - h / 2) / h >= dotted))
          return false;
      return true;
    };
    const bool scroll = frameKept && traceKey == m_stripTraceKey && changed >= 3 && changed + m <= W &&
                        m_stripCover.size() == static_cast<size_t>(dotted) * W && movable();
    if (!scroll) {
      m_shownAnew += m_client->rect();
      PrepareStripFrame(bitmap, std::move(key));
      m_stripCover.assign(static_cast<size_t>(dotted) * W, 0);
      m_nPrevY = draw(0, H - 2, bitmap.rect(), m_nPrevY);
    } else {
      ++m_nStripMoves;
      // The columns of old segments move left by m, in the rows the traces
      // drew on (the others hold the frame alone); where the frame is not
      // the same m columns further right (the dotted rows), the pixels no
      // trace covers are the frame's own.
      const qsizetype bpl = bitmap.bytesPerLine();
      uchar* bits = bitmap.bits();
      const size_t moved = static_cast<size_t>(changed - 2) * 4;
      // In the rows the traces drew on: the old segments move left, and
      // the columns of changed segments take the frame (the first two, and
      // from `changed` on), to have every segment that reaches them drawn
      // over it in order. Row by row, in parts when the block is large
      // enough to be drawn in parts (a few frames cost less than waking the
      // paint threads).
      std::vector<int> dirtyRows;
      for (const auto& [from, to] : m_stripDirty)
        for (int y = from; y <= to; ++y) dirtyRows.push_back(y);
      const int rowCount = static_cast<int>(dirtyRows.size());
      const int rowParts = m >= 2 * vz::kFramesPerPart ? std::clamp(rowCount / 64, 1, vz::PaintParts()) : 1;
      vz::RunPaintParts(rowParts, [&](int p) {
        for (int r = rowCount * p / rowParts; r < rowCount * (p + 1) / rowParts; ++r) {
          const int y = dirtyRows[static_cast<size_t>(r)];
          uchar* line = bits + y * bpl;
          std::memmove(line + 8, line + 8 + static_cast<size_t>(m) * 4, moved);
          auto* row = reinterpret_cast<QRgb*>(line);
          const auto* frameRow = reinterpret_cast<const QRgb*>(m_stripFrame.constScanLine(y));
          std::copy(frameRow, frameRow + 2, row);
          if (m_stripRowPlain[static_cast<size_t>(y)])
            vz::FillPixels(row + changed, static_cast<size_t>(W - changed), m_stripRowColour[static_cast<size_t>(y)]);
          else
            std::copy(frameRow + changed, frameRow + W, row + changed);
        }
      });
      for (int r = 0; r < dotted; ++r) {
        uint8_t* cover = m_stripCover.data() + static_cast<size_t>(r) * W;
        const int y = h / 2 + r * h;
        if (y >= 0 && y < Hb && !m_stripRowPlain[static_cast<size_t>(y)]) {
          auto* row = reinterpret_cast<QRgb*>(bits + y * bpl);
          const auto* frameRow = reinterpret_cast<const QRgb*>(m_stripFrame.constScanLine(y));
          for (int x = 2; x < changed; ++x)
            if (!cover[x + m]) row[x] = frameRow[x];
        }
        std::memmove(cover + 2, cover + 2 + m, static_cast<size_t>(changed - 2));
        std::fill(cover, cover + 2, uint8_t{0});
        std::fill(cover + changed, cover + W, uint8_t{0});
      }
      if (marksFrom < changed) {
        // The marks' half row (from its top to its dotted middle) in the
        // columns whose frames are no longer new: the frame, then the marks
        // and the trace of the row above, which reaches the top pixel row.
        const int top = std::max(markerRow * h, 0), bottom = std::min(markerRow * h + h / 2, Hb - 1);
        for (int y = top; y <= bottom; ++y) {
          auto* row = reinterpret_cast<QRgb*>(bits + y * bpl);
          const auto* frameRow = reinterpret_cast<const QRgb*>(m_stripFrame.constScanLine(y));
          std::copy(frameRow + marksFrom, frameRow + changed, row + marksFrom);
        }
        const int r = markerRow;
        if (r < dotted && h / 2 + r * h <= bottom)
          std::fill(m_stripCover.data() + static_cast<size_t>(r) * W + marksFrom,
                    m_stripCover.data() + static_cast<size_t>(r) * W + changed, uint8_t{0});
        std::array<int32_t, 32> before = m_nPrevY;
        const int16_t* fr = m_pHistory.data() + static_cast<size_t>(marksFrom - 2) * stride;
        for (int j = 0; j < count; ++j) before[shown[j].slot] = yOf(fr, shown[j]);
        draw(marksFrom - 1, changed - 1, QRect(marksFrom, top, changed - marksFrom, bottom - top + 1), before,
             markerRow - 1, markerRow);
      }
      draw(0, 1, QRect(0, 0, 2, Hb), m_nPrevY);
      // The rows the moved segments cover: those between the extremes of
      // the frames they join (a segment never leaves the rows between its
      // two values), and the defect marks' middle row.
      std::array<int32_t, 32> vLo, vHi;
      vLo.fill(INT32_MAX);
      vHi.fill(INT32_MIN);
      for (int i = 0; i + 1 < H; ++i) {
        const int16_t* f = m_pHistory.data() + static_cast<size_t>(i) * stride;
        for (int c = 0; c < d; ++c)
          for (int k = 0; k < 2; ++k) {
            const int32_t v = f[3 * c + k];
            vLo[2 * c + k] = std::min(vLo[2 * c + k], v);
            vHi[2 * c + k] = std::max(vHi[2 * c + k], v);
          }
      }
      for (int j = 0; j < count; ++j) {
        const auto [slot, c, k, tp] = shown[j];
        if (c == 14) {
          if (k == 1 && cfg.prPorogVkl) mark(slot, tp->row * h + h / 2, tp->row * h + h / 2);
          continue;
        }
        // The X trace shows -X: its extremes swap.
        const int32_t a = k == 0 ? -vHi[slot] : vLo[slot], b = k == 0 ? -vLo[slot] : vHi[slot];
        mark(slot, tp->base + scaled(a) - kTop, tp->base + scaled(b) - kTop);
        mark(slot, m_nPrevY[slot], m_nPrevY[slot]);  // where the first segment starts
      }
      std::array<int32_t, 32> before = m_nPrevY;
      const int16_t* fr = m_pHistory.data() + static_cast<size_t>(changed - 2) * stride;
      for (int j = 0; j < count; ++j) before[shown[j].slot] = yOf(fr, shown[j]);
      // The rows of these segments are among those just noted. Segment i
      // lies at columns i and i + 1.
      State st{before, m_nTraceLevel, 0, false};
      bool marksUp = false;
      vz::DrawInParts(
          changed - 1, H - 1, changed, QRect(changed, 0, W - changed, Hb), st, raster,
          [&](vz::SweepRaster& ras, int from, int to, int, State& s) {
            drawWith(ras, from, to - 1, s, INT32_MIN, INT32_MAX, true);
          },
          [&](int frame, State& s) {
            const int16_t* f = m_pHistory.data() + static_cast<size_t>(frame - 1) * stride;
            for (int j = 0; j < count; ++j) s.prevY[shown[j].slot] = yOf(f, shown[j]);
          },
          [&](const State& part) {
            L = std::max(L, part.maxLevel);
            marksUp = marksUp || part.marksUp;
          });
      m_nPrevY = st.prevY;
      m_nTraceLevel = st.levelOf;
      if (marksUp) markUp();
    }
    m_stripTraceKey = std::move(traceKey);
    m_nStripFresh = m;
    // The drawn rows as ranges inside the plot, sorted and merged.
    const int last = Hb - 1;
    std::vector<std::pair<int, int>> ranges;
    for (const auto& [lo, hi] : drawn)
      if (lo <= hi && hi >= 0 && lo <= last) ranges.emplace_back(std::max(lo, 0), std::min(hi, last));
    std::sort(ranges.begin(), ranges.end());
    const std::vector<std::pair<int, int>> before = std::move(m_stripDirty);
    m_stripDirty.clear();
    for (const auto& r : ranges) {
      if (!m_stripDirty.empty() && r.first <= m_stripDirty.back().second + 1)
        m_stripDirty.back().second = std::max(m_stripDirty.back().second, r.second);
      else
        m_stripDirty.push_back(r);
    }
    if (scroll) {
      // A chart moved on changed only the rows its traces drew on, before
      // and now: only those are shown anew, with what other draws of the
      // same paint changed.
      for (const auto& [from, to] : before) m_shownAnew += QRect(kLeft, kTop + from, W, to - from + 1);
      for (const auto& [from, to] : m_stripDirty) m_shownAnew += QRect(kLeft, kTop + from, W, to - from + 1);
    }
  }
  Indicate(L, cfg);
  m_nBufferedFrames = 0;
}

// ---------------------------------------------------------------------------
// Analysis picture

int CFragmentUnwrapper::ReadSpan(int64_t first, int64_t span, size_t stride, int32_t k) {
  m_spanBuffer.clear();
  if (span <= 0 || first < 0) {
    m_spanBuffer.resize(1);
    return 0;
  }
  const int channels = static_cast<int>(stride / 3);
  const int64_t frameBytes = static_cast<int64_t>(stride) * 2;
  int64_t pieceFrames = std::max<int64_t>(1, kSpanPieceBytes / frameBytes);
  // Pieces of whole groups of 2k frames are decimated each on its own; a
  // group longer than a piece is carried from piece to piece.
  const int64_t group = 2 * static_cast<int64_t>(std::max(1, k));
  const bool whole = k >= 2 && group <= pieceFrames;
  if (whole) pieceFrames -= pieceFrames % group;
  m_spanPiece.resize(static_cast<size_t>(pieceFrames) * stride);
  vz::MinMaxDecimator decimator(channels, std::max(1, k));
  if (k <= 1) m_spanBuffer.reserve(static_cast<size_t>(span) * stride);
  for (int64_t done = 0; done < span;) {
    const int64_t want = std::min(pieceFrames, span - done);
    const int got = std::clamp(
        DisplayHost::ReadAnalysisData(m_spanPiece.data(), (first + done) * frameBytes, want * frameBytes), 0,
        static_cast<int>(want));
    if (whole)
      vz::DecimateWholeGroups(m_spanPiece.data(), static_cast<size_t>(got / group), channels, k, m_spanBuffer);
    else if (k >= 1)
      decimator.Feed(m_spanPiece.data(), static_cast<size_t>(got), m_spanBuffer);
    else
      m_spanBuffer.insert(m_spanBuffer.end(), m_spanPiece.data(), m_spanPiece.data() + got * stride);
    done += got;
    if (got < want) break;
  }
  const size_t frames = m_spanBuffer.size() / stride;
  if (m_spanBuffer.empty()) m_spanBuffer.resize(1);
  return static_cast<int>(std::min<size_t>(frames, INT32_MAX));
}

void CFragmentUnwrapper::DrawAnalysisFragment() {
  m_shownAnew += m_client->rect();
  const int W = m_canvas.width(), Hc = m_canvas.height();
  vz::TimeSweepView sweep;
  if (!TimeSweepOf(sweep)) {
    // Reported once, after the paint.
    if (!m_bNoSweepShown) {
      m_bNoSweepShown = true;
      QTimer::singleShot(0, [] { vz::ShowMessage(kNoSweep, vz::MsgIcon::Stop); });
    }
    return;
  }
  m_bNoSweepShown = false;
  const int64_t z = sweep.compression;
  const int64_t first = (static_cast<int64_t>(sweep.scroll) + sweep.markerCentre - sweep.markerHalfWidth) * z;
  const int64_t last = (static_cast<int64_t>(sweep.scroll) + sweep.markerCentre + sweep.markerHalfWidth) * z;
  m_nFirstFrame = static_cast<int32_t>(std::clamp<int64_t>(first, INT32_MIN, INT32_MAX));
  m_nLastFrame = static_cast<int32_t>(std::clamp<int64_t>(last, INT32_MIN, INT32_MAX));
  if (W <= kLeft || Hc <= kTop) return;
  const Inputs in = TakeInputs();
  // Without the display-settings sheet nothing reaches the screen.
  if (!in.haveSheet) return;
  QImage bitmap = PlotView();
  if (bitmap.isNull()) return;
  const int d = in.d;
  const size_t stride = static_cast<size_t>(3 * d);
  const int h = vz::SweepRowHeight(Hc, m_nRows);
  auto copy = [] {};  // the picture is drawn on the canvas itself
  const bool readable = DisplayHost::AnalysisFileReadable();
  // The compression, the span and the scroll position of this paint come
  // before the frame, whose read-outs show the span they give.
  vz::FragmentScale sc;
  int n = 0;
  if (readable) {
    // The span, read at once; never more than the recording holds.
    int64_t span = std::max<int64_t>(0, last - first);
    const int64_t recorded = DisplayHost::ProcessedFileFrames();
    if (recorded >= 0) span = std::min(span, std::max<int64_t>(0, recorded - std::max<int64_t>(0, first)));
    sc = vz::AnalysisScale(last - first, W);
    m_dlgBar.m_nCompression = sc.k;
    m_dlgBar.UpdateData(false);
    // The span is read in pieces that stay in the cache and decimated as they
    // arrive; only the decimated frames are kept, in a buffer kept between
    // paints.
    n = ReadSpan(first, span, stride, sc.k);
    QSignalBlocker block(m_pScroll);
    if (sc.k != 0) {
      m_pScroll->setRange(0, vz::AnalysisScrollLimit(n, sc.k));
      m_nScrollPos = std::clamp(m_nScrollPos, 0, m_pScroll->maximum());
      m_pScroll->setValue(m_nScrollPos);
      m_pScroll->setEnabled(true);
      m_pScroll->show();
    } else {
      m_nScrollPos = 0;
      m_pScroll->setValue(0);
      m_pScroll->hide();
    }
  }
  DrawFrameToBitmap(bitmap, QRect(0, 0, W - kLeft, Hc));
  if (!readable) return copy();
  int16_t* const buffer = m_spanBuffer.data();
  const double s = sc.s;
  if (!sc.draw) return copy();

  const vz::SweepConfig& cfg = in.cfg;
  const QRgb lc[4] = {Px(cfg.porogColor[0]), Px(cfg.porogColor[1]), Px(cfg.porogColor[2]), Px(cfg.porogColor[3])};
  vz::FragmentServices::PeakPair peak;
  const bool peaks = PeakPairOf(peak);
  struct Mark {
    int x, y;
    QRgb pen;
    bool firstPoint;
  };
  std::vector<Mark> marks;
  int64_t peakIndex[2] = {-1, -1};
  if (peaks && peak.channel >= 0 && peak.channel < 16) {
    const vz::SubMarker mk{m_nMarkerPos, m_nMarkerHalfWidth};
    peakIndex[0] = vz::PeakMarkIndex(peak.frames[peak.channel].first, m_dlgBar.m_nCompression, peak.compression, s,
                                     m_nScrollPos, mk);
    peakIndex[1] = vz::PeakMarkIndex(peak.frames[peak.channel].second, m_dlgBar.m_nCompression, peak.compression, s,
                                     m_nScrollPos, mk);
  }

  struct Trace {
    bool shown = false;
    int row = 0;
    QRgb chan = 0;
    bool zoned = false;
    vz::ZoneRows zones;
  };
  std::array<Trace, 32> tr{};
  std::array<int, 32> prevY{};
  int rows = 0;
  for (int c = 0; c < d; ++c) {
    if (!vz::SweepChannelShown(c, in.m, in.d)) continue;
    for (int k = 0; k < 2; ++k) {
      Trace& t = tr[2 * c + k];
      if (!in.Active(c, k)) continue;
      t.shown = true;
      t.row = rows++;
      t.chan = Px(in.disp.chanColors[c]);
      const vz::TraceThresholds th = vz::ThresholdsOf(cfg, c, k);
      const int32_t t1 = static_cast<int32_t>(th.t1), t2 = static_cast<int32_t>(th.t2);
      t.zoned = cfg.isPorogColor && cfg.prPorogVkl && (c == 0 || c == 15 || !cfg.useFirstChannel) &&
                (t1 != 0 || t2 != 0);
      if (t.zoned) t.zones = ZonesOf(*this, t1, t2, t.row, h, 0);
    }
  }
  std::array<std::array<int32_t, 4>, 16> thresholds{};  // T1x, T1y, T2x, T2y per channel, truncated
  for (int c = 0; c < d; ++c) {
    const vz::TraceThresholds tx = vz::ThresholdsOf(cfg, c, 0), ty = vz::ThresholdsOf(cfg, c, 1);
    thresholds[c] = {static_cast<int32_t>(tx.t1), static_cast<int32_t>(ty.t1), static_cast<int32_t>(tx.t2),
                     static_cast<int32_t>(ty.t2)};
  }
  vz::SweepRaster ras(bitmap, 0, 0, QRect(0, 0, bitmap.width() - 40, bitmap.height()));
  for (int f = m_nScrollPos, x = 0; f < n && x <= W - 70; ++f, ++x) {
    const int16_t* fr = buffer + static_cast<size_t>(f) * stride;
    bool level2 = false;
    const int x0 = static_cast<int>(std::trunc((x - 1) * s)), x1 = static_cast<int>(std::trunc(x * s));
    for (int c = 0; c < d; ++c) {
      if (!tr[2 * c].shown && !tr[2 * c + 1].shown) continue;
      const std::array<int32_t, 4>& t = thresholds[c];
      const int level = vz::FragmentLevel(t[0], t[1], t[2], t[3], fr[3 * c], fr[3 * c + 1]);
      if (level == 2) level2 = true;
      for (int k = 0; k < 2; ++k) {
        const int slot = 2 * c + k;
        const Trace& t = tr[slot];
        if (!t.shown) continue;
        const int32_t v = k == 0 ? -int32_t{fr[3 * c]} : int32_t{fr[3 * c + 1]};
        const int y = SampleToY(v, t.row, h);
        if (x == 0) {
          ras.Point(0, y, t.chan);
        } else if (c == 14) {
          if (k == 1 && cfg.prPorogVkl) {
            const int mid = t.row * h + h / 2;
            if (level2) ras.Line(x1, mid, x1, t.row * h, t.chan);
            else ras.Line(x0, mid, x1, mid, t.chan);
          }
        } else if (t.zoned) {
          ZoneSegment(ras, t.zones, x0, x1, prevY[slot], y, t.chan, lc[k], lc[2 + k]);
        } else {
          ras.Line(x0, prevY[slot], x1, y, t.chan);
        }
        if (peaks && c == peak.channel) {
          if (f == peakIndex[0]) marks.push_back({x1, y, t.chan, true});
          if (f == peakIndex[1]) marks.push_back({x1, y, t.chan, false});
        }
        prevY[slot] = y;
      }
    }
  }
  if (!marks.empty()) {
    QPainter p(&bitmap);
    p.setClipRect(0, 0, bitmap.width() - 40, bitmap.height());
    for (const Mark& mk : marks) {
      p.setPen(QPen(QColor::fromRgb(mk.pen), 1));
      p.setBrush(mk.firstPoint ? QColor(255, 255, 0) : QColor(255, 0, 0));
      p.drawEllipse(QRect(mk.x - 5, mk.y - 5, 10, 10));
    }
  }
  copy();
}

// ---------------------------------------------------------------------------
// Sub-marker and scrolling

void CFragmentUnwrapper::OnLButtonDown(int x, int /*y*/) {
  if (m_bNewData) return;
  const vz::SubMarkerGrab g = vz::SubMarkerHitTest({m_nMarkerPos, m_nMarkerHalfWidth}, x);
  m_bDragging = g != vz::SubMarkerGrab::None;
  m_nDragMode = g == vz::SubMarkerGrab::Edge ? 1 : 0;
}

void CFragmentUnwrapper::OnLButtonUp() { m_bDragging = 0; }

void CFragmentUnwrapper::OnMouseMove(int x, int y) {
  if (!m_bDragging) return;
  if (!m_client->rect().contains(x, y)) {
    m_bDragging = 0;
    return;
  }
  vz::SubMarker mk{m_nMarkerPos, m_nMarkerHalfWidth};
  if (!vz::SubMarkerDrag(mk, m_nDragMode == 1 ? vz::SubMarkerGrab::Edge : vz::SubMarkerGrab::Centre, x, y,
                         m_client->width())) {
    m_bDragging = 0;
    return;
  }
  m_nMarkerPos = mk.pos;
  m_nMarkerHalfWidth = mk.halfWidth;
  AfterMarkerMove();
}

void CFragmentUnwrapper::AfterMarkerMove() {
  RedrawNow();
  DisplayFrame* f = DisplayHost::Frame();
  if (!f) return;
  if (f->ComplexPlane(1)) f->ComplexPlane(1)->m_bPeakToPeak = 0;
  for (int kind : {1, 2, 3, 4}) f->RedrawDisplays(kind, 0);
}

void CFragmentUnwrapper::OnHScroll(vz::ScrollCode code, int32_t track) {
  const int32_t pos = vz::ScrollStep(code, m_nScrollPos, m_pScroll->minimum(), m_pScroll->maximum(), track);
  if (pos == m_nScrollPos) return;
  m_nScrollPos = pos;
  {
    QSignalBlocker block(m_pScroll);
    m_pScroll->setValue(pos);
  }
  if (DisplayFrame* f = DisplayHost::Frame())
    for (int kind : {1, 2, 3, 4}) f->RedrawDisplays(kind, 0);
  RedrawNow();
}
