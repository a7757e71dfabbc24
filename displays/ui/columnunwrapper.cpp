/*
 * Draws a bar chart on an off-screen canvas, which the client widget only copies to the screen.
 * New blocks, redraw requests, marker drags, scroll steps, resizes and showing the window all lead
 * to OnPaint, which takes the settings afresh and draws the bare background, the live bars or the
 * analysis frame. m_bNewData and m_bClear select the branch, and new data goes before analysis
 * mode. The bar geometry depends on m_nBars, which is set while the labels are drawn, so a
 * background has to be drawn before bars are placed.
 */
#include "displays/ui/columnunwrapper.h"

#include <QMdiArea>
#include <QPaintEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/sweepraster.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/ui/windowplacement.h"
#include "platform/message.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "processing/processedblock.h"
#include "processing/signalhelpers.h"
#include "settings/hardwarerecord.h"
#include "settings/pagevalues.h"
#include "settings/sysconfiguration.h"

using vz::DisplayFrame;
using vz::DisplayHost;

namespace {
constexpr const char* kSection = "ColumnUnwrapper";
constexpr uint32_t kScaleText = 0x808080;
}  // namespace

CColumnClient::CColumnClient(CColumnUnwrapper* owner) : QWidget(owner), owner_(owner) {
  // Qt will not erase the widget first, so paintEvent has to cover the exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CColumnClient::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  for (const QRect& r : event->region()) vz::BlitCanvas(p, owner_->m_Canvas, r);
}

void CColumnClient::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The canvas is redrawn at the new size here because paintEvent only copies it.
  owner_->OnPaint();
}

void CColumnClient::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) owner_->OnLButtonDown(event->position().toPoint().x());
}

void CColumnClient::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) owner_->OnLButtonUp();
}

void CColumnClient::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  owner_->OnMouseMove(p.x(), p.y());
}

void CColumnClient::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  owner_->m_bDragging = 0;
}

CColumnUnwrapper::CColumnUnwrapper(QWidget* parent) : QMdiSubWindow(parent) {
  // Closing hides the window without destroying it, so its marker and samples survive until it is
  // deleted.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QStringLiteral("Столбчатая диаграмма"));
  // Sized once for a whole block; OnPaint caps its copy at this length.
  m_samples.assign(kBlockValues, 0);
  m_pPenGridDot = QPen(vz::ColorFromRef(0x9b9b9b), 1, Qt::DotLine);
  m_fontBold = QFont(QStringLiteral("Arial"));
  m_fontBold.setPixelSize(14);
  m_fontBold.setBold(true);
  m_pClient = new CColumnClient(this);
  setWidget(m_pClient);
  // The horizontal scroll bar is made, but hidden and disabled: only a
  // message sent from elsewhere scrolls the window.
  m_pScroll = new QScrollBar(Qt::Horizontal, this);
  m_pScroll->setRange(1, 1000);
  m_pScroll->setValue(m_nScrollPos);
  m_pScroll->setEnabled(false);
  m_pScroll->hide();
  // The main frame may be absent, and each use of Frame() in this window allows for null.
  if (DisplayFrame* f = DisplayHost::Frame()) f->AdoptDisplayWindow(this);
  resize(550, 550);
  hide();
}

CColumnUnwrapper::~CColumnUnwrapper() {
  NotifyStop();
  SaveWindowPosition();
  if (DisplayFrame* f = DisplayHost::Frame()) {
    // The frame forgets this window before it is asked to redraw, as this object is already being
    // destroyed.
    f->ForgetDisplayWindow(this);
    if (f->InAnalysisMode()) {
      // In analysis mode the fragment goes with the bar chart.
      f->CloseFragmentWindowOfFrame();
      for (int kind = 1; kind <= 4; ++kind) f->RedrawDisplays(kind, 0);
    }
  }
}

void CColumnUnwrapper::RestoreWindowPosition() {
  vz::RestoreWindowRect(*this, kSection, vz::Rect{50, 50, 600, 600}, vz::StoredShowState(kSection, 0),
                        "Невозможно восстановить позицию окна столбчатой диаграммы", m_rcRestore);
}

void CColumnUnwrapper::SaveWindowPosition() {
  // A minimised window leaves the stored placement as it was.
  if (isMinimized()) return;
  vz::ProfileBatch batch(vz::AppProfile());  // the window's keys are written at once
  vz::SaveWindowRect(*this, kSection, m_rcRestore);
  // Maximised is tested first, so a window that is both hidden and maximised is stored as 3, not
  // 0.
  vz::AppProfile().WriteInt(kSection, "WinState", isMaximized() ? 3 : (isHidden() ? 0 : 1));
}

void CColumnUnwrapper::resizeEvent(QResizeEvent* event) {
  QMdiSubWindow::resizeEvent(event);
  if (!isMaximized() && !isMinimized() && !m_rcRestore.isEmpty()) {
    // The pending rectangle is emptied before setGeometry, because that call can enter resizeEvent
    // again and must then find nothing left to apply.
    const QRect r = m_rcRestore;
    m_rcRestore = QRect();
    setGeometry(r);
  }
}

void CColumnUnwrapper::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  OnPaint();
}

// The block is not passed in: OnPaint fetches it through the getLastBlock hook, within this call.
void CColumnUnwrapper::NotifyNewData() {
  m_bNewData = 1;
  RedrawNow(false);
}

// Draws nothing itself. The next paint with new data draws only the background and clears m_bClear
// but leaves m_bNewData set, so the paint after that is the first to show bars.
void CColumnUnwrapper::ResetData() {
  m_nBufferedFrames = 0;
  m_nPointsDrawn = 0;
  m_bClear = 1;
}

void CColumnUnwrapper::RedrawNow(bool reset) {
  if (reset) m_nPointsDrawn = 0;
  OnPaint();
  // A full picture is on the screen before this returns, while a live change waits for the event
  // loop and is dropped if no bar moved.
  if (!m_bLivePaint) {
    m_pClient->repaint();
  } else if (!m_changed.isEmpty()) {
    // A live paint changes only the rows where the bars moved; they are
    // shown with the other windows' changes of the same block.
    m_pClient->update(m_changed);
  }
}

void CColumnUnwrapper::OnLButtonDown(int x) {
  const vz::MarkerGrab grab = vz::MarkerHitTest({m_nMarkerPos, m_nMarkerHalfWidth}, x);
  m_bDragging = grab != vz::MarkerGrab::None;
  // Without a grab the mode is 0 as well, so it means something only while m_bDragging is set.
  m_nDragMode = grab == vz::MarkerGrab::Edge ? 1 : 0;
}

void CColumnUnwrapper::OnMouseMove(int x, int y) {
  if (!m_bDragging) return;
  // The button holds the mouse, so moves outside the client area still
  // arrive: the drag ends there.
  if (!m_pClient->rect().contains(x, y)) {
    m_bDragging = 0;
    return;
  }
  // The drag works on a copy, so a refused move ends the drag and leaves the stored marker as it
  // was.
  vz::SweepMarker mk{m_nMarkerPos, m_nMarkerHalfWidth};
  if (!vz::BarMarkerDrag(mk, m_nDragMode == 1 ? vz::MarkerGrab::Edge : vz::MarkerGrab::Centre, x, y,
                         m_pClient->width())) {
    m_bDragging = 0;
    return;
  }
  m_nMarkerPos = mk.pos;
  m_nMarkerHalfWidth = mk.halfWidth;
  RedrawNow(false);
  RedrawPlanesAndFragment();
}

void CColumnUnwrapper::OnHScroll(vz::ScrollCode code, int32_t track) {
  const int32_t pos = vz::BarScrollStep(code, m_nScrollPos, m_pScroll->minimum(), m_pScroll->maximum(), track);
  // A command that does not move the position redraws nothing. m_nScrollPos holds the position and
  // the hidden bar merely follows it.
  if (pos == m_nScrollPos) return;
  m_nScrollPos = pos;
  m_pScroll->setValue(pos);
  RedrawPlanesAndFragment();
  RedrawNow(false);
}

void CColumnUnwrapper::RedrawPlanesAndFragment() {
  if (DisplayFrame* f = DisplayHost::Frame())
    for (int kind : {1, 2, 3, 4, 6}) f->RedrawDisplays(kind, 0);
}

void CColumnUnwrapper::EnsureCanvas() {
  // A client of zero width or height still asks for at least one pixel, since a QImage without
  // area is null.
  const QSize s = m_pClient->size().expandedTo(QSize(1, 1));
  // A size that was refused is remembered, so it is not requested again at every paint.
  if (m_Canvas.size() != s && !m_canvasRefusal.Refused(s)) {
    m_Canvas = vz::NewCanvas(s, Qt::black, this, m_canvasRefusal);
    // The new canvas holds none of the old bars; if they were kept, the next live paint would fill
    // only the rows that differ.
    m_liveBars.clear();
  }
}

// Computed anew at each call from the client size and m_nBars. A geometry taken before
// DrawBarLabels may still have the old bar width.
vz::BarGeometry CColumnUnwrapper::Geometry() const {
  return vz::MakeBarGeometry(m_pClient->width(), m_pClient->height(), m_nBars);
}

int CColumnUnwrapper::ValueToBarTop(int v) const { return vz::ValueToBarTop(v, Geometry().bottom, m_nScale); }

void CColumnUnwrapper::TakeDisplaySettings(UnwDisplayConfig& cfg) const {
  // Without the sheet, everything except the trace flags keeps the defaults set here, colours
  // included.
  cfg = UnwDisplayConfig{};
  if (CUnwConfigDlg* sheet = DisplayHost::DisplaySheet()) {
    sheet->GetDisplaySettings(cfg);
    return;
  }
  // Without the sheet only the trace flags come from the profile.
  vz::UnwPageValues pages{};
  vz::LoadDisplayRecordFromProfile(vz::AppProfile(), pages);
  std::memcpy(cfg.TimeFragment.ActiveTraces, pages.TimeFragment.ActiveTraces, sizeof cfg.TimeFragment.ActiveTraces);
}

void CColumnUnwrapper::UpdateScale() {
  DisplayFrame* f = DisplayHost::Frame();
  const int sel = DisplayHost::RangeSelection();
  // While the range list is open or has no selection, the previous scale stays in force. The lower
  // bound of 1 matters because the axis labels divide by the scale.
  if (f && sel >= 0 && !DisplayHost::RangeDroppedDown()) m_nScale = std::max(1, f->RangeScale(sel));
}

void CColumnUnwrapper::DrawBarLabels(QPainter& dc, const UnwDisplayConfig& cfg) {
  DisplayFrame* f = DisplayHost::Frame();
  // Until the board is set up, labels are made for 16 channels.
  const int n = f && f->BoardSetUp() ? DisplayHost::ChannelCount(1) : 16;
  const std::vector<std::string> labels = vz::BarLabels(vz::ActiveBarTraces(cfg.TimeFragment, std::min(n, 16)));
  for (size_t b = 0; b < labels.size() && b < m_strBarLabels.size(); ++b)
    m_strBarLabels[b] = QString::fromStdString(labels[b]);
  // With no active trace the count is still 1, so the plot width is not shared among zero bars; 32
  // is the capacity of m_strBarLabels.
  m_nBars = static_cast<uint8_t>(std::clamp<size_t>(labels.size(), 1, 32));
  const vz::BarGeometry g = Geometry();
  dc.setFont(m_fontBold);
  for (size_t b = 0; b < labels.size() && b < 32; ++b) {
    const int channel = vz::BarLabelChannel(labels[b]);
    // A label whose channel is outside 1 to 16 is drawn in black instead of indexing past the
    // colours.
    const uint32_t colour = channel >= 1 && channel <= 16 ? cfg.ChanColors[channel - 1] : 0;
    // The text starts 7 pixels left of the bar's middle: with left 80 and bar width 40, label 1
    // starts at 80 + 20 + 40 - 7 = 133.
    const int x = g.left + g.barWidth / 2 + static_cast<int>(b) * g.barWidth - 7;
    dc.setPen(vz::ColorFromRef(colour));
    // drawText takes the baseline, so the ascent is added to put the top of the text 20 rows below
    // the plot.
    dc.drawText(x, g.bottom + 20 + dc.fontMetrics().ascent(), m_strBarLabels[b]);
  }
}

void CColumnUnwrapper::DrawBackground(QPainter& dc, const UnwDisplayConfig& cfg) {
  UpdateScale();
  const QColor back = vz::ColorFromRef(cfg.TimeFragment.BackColor);
  // The labels first decide the bar count; the picture is then laid over.
  QImage scratch(1, 1, QImage::Format_RGB32);
  {
    // This pass runs for its effect on m_nBars; the geometry below is then right for the real
    // drawing.
    QPainter probe(&scratch);
    DrawBarLabels(probe, cfg);
  }
  const vz::BarGeometry g = Geometry();
  dc.fillRect(QRect(0, 0, g.width, g.height), back);
  dc.setPen(m_pPenGridDot);
  for (int i = 1; i <= 10; ++i) dc.drawLine(0, i * g.h10, g.width, i * g.h10);
  for (int j = 1; j <= 9; ++j) dc.drawLine(j * g.w10, 0, j * g.w10, g.bottom);
  dc.setFont(m_fontBold);
  dc.setPen(vz::ColorFromRef(kScaleText));
  const int ascent = dc.fontMetrics().ascent();
  for (int i = 1; i <= 10; ++i) {
    // Rows count down from the top: at scale 4 the line i = 1 reads 2.0 * 9 / 4 = 4.50 and i = 10
    // reads 0.00.
    const QString t = QString::fromStdString(vz::FormatFixed(2.0 * (10 - i) / m_nScale, 2));
    dc.drawText(g.w10 - 30, i * g.h10 - 7 + ascent, t);
    dc.drawText(g.width - g.w10 + 3, i * g.h10 - 7 + ascent, t);
  }
  DrawBarLabels(dc, cfg);
}

// Draws the surroundings of the plot only. The area between the margins keeps its old content
// until DrawAnalysis copies its image there.
void CColumnUnwrapper::DrawAnalysisBackground(QPainter& dc, const UnwDisplayConfig& cfg) {
  UpdateScale();
  const QColor back = vz::ColorFromRef(cfg.TimeFragment.BackColor);
  QImage scratch(1, 1, QImage::Format_RGB32);
  {
    QPainter probe(&scratch);
    DrawBarLabels(probe, cfg);
  }
  const vz::BarGeometry g = Geometry();
  // floor(W - 1.5 x w10): with an odd w10 one column right of W - floor(1.5 x w10),
  // so that the margin meets the plot copied in beside it.
  const int right = (2 * g.width - 3 * g.w10) / 2;
  // With width 550 and w10 55, right is (1100 - 165) / 2 = 467; a plot of 550 - 165 = 385 columns
  // starting at 82 ends exactly there.
  dc.fillRect(QRect(0, 0, g.left, g.bottom), back);
  dc.fillRect(QRect(right, 0, g.width - right, g.bottom), back);
  dc.fillRect(QRect(0, g.bottom, g.width, 40), back);
  dc.setFont(m_fontBold);
  const int ascent = dc.fontMetrics().ascent();
  for (int i = 1; i <= 10; ++i) {
    // Here the rows count up from the bottom, so line i carries 2.0 * i / scale: at scale 4, i = 3
    // reads 1.50.
    const int y = g.bottom - i * g.h10;
    dc.setPen(m_pPenGridDot);
    dc.drawLine(0, y, g.left, y);
    dc.drawLine(g.width, y, right, y);
    dc.setPen(vz::ColorFromRef(kScaleText));
    const QString t = QString::fromStdString(vz::FormatFixed(2.0 * i / m_nScale, 2));
    dc.drawText(g.w10 - 30, y - 7 + ascent, t);
    dc.drawText(g.width - g.w10 + 3, y - 7 + ascent, t);
  }
  dc.setPen(m_pPenGridDot);
  dc.drawLine(g.w10, 0, g.w10, g.bottom);
  dc.drawLine(9 * g.w10, 0, 9 * g.w10, g.bottom);
  DrawBarLabels(dc, cfg);
}

// The two fills cover the whole column from row 0 to the bottom, so the previous bar needs no
// clearing first. The grid lines inside the column are painted over too.
void CColumnUnwrapper::PaintBar(QPainter& dc, const vz::BarGeometry& g, int x, int top, uint32_t colour,
                                uint32_t back) {
  vz::FillOpaque(dc, QRect(x, top, g.barWidth, g.bottom - top), vz::ColorFromRef(colour));
  vz::FillOpaque(dc, QRect(x, 0, g.barWidth, top), vz::ColorFromRef(back));
}

void CColumnUnwrapper::DrawLiveBars(QPainter& dc, const UnwDisplayConfig& cfg) {
  const int n = std::clamp(DisplayHost::ChannelCount(1), 0, 16);
  // The labels are not rebuilt here, so the bar width follows the m_nBars left by the last
  // background.
  const vz::BarGeometry g = Geometry();
  const int frames = m_nBufferedFrames;
  if (frames > 0 && n > 0 && g.Drawable()) {
    // Every frame paints over the same positions with opaque fills, so the
    // picture is that of the newest frame.
    const size_t base = size_t(frames - 1) * 3 * n;
    int k = 0;
    const std::vector<vz::BarTrace> traces = vz::ActiveBarTraces(cfg.TimeFragment, n);
    // Added entries have width 0, which marks a bar not painted yet and sends it to the full fill
    // below.
    if (m_liveBars.size() < traces.size()) m_liveBars.resize(traces.size());
    for (const vz::BarTrace& t : traces) {
      // A frame holds three values per channel. With n = 4 and 10 frames, base is 9 * 3 * 4 = 108,
      // and component 1 of channel 2 is sample 108 + 6 + 1 = 115.
      const int v = m_samples[base + 3 * t.channel + t.component];
      const LiveBar bar{g.BarLeft(k), g.barWidth, vz::ValueToBarTop(v, g.bottom, m_nScale), g.bottom,
                        cfg.ChanColors[t.channel], cfg.TimeFragment.BackColor};
      LiveBar& was = m_liveBars[static_cast<size_t>(k)];
      // Partial filling is valid only if position, width, bottom and both colours are unchanged. A
      // top moving from 300 to 280 fills rows 280 to 299 with the bar's colour; the move back
      // fills the same rows with the background.
      if (was.width > 0 && was.x == bar.x && was.width == bar.width && was.bottom == bar.bottom &&
          was.colour == bar.colour && was.back == bar.back) {
        // The same bar as before, only its top moved: the rows in between
        // take the bar's colour or the background, as the whole fill would.
        if (bar.top < was.top) {
          const QRect r(bar.x, bar.top, bar.width, was.top - bar.top);
          vz::FillSolid(m_Canvas, r, vz::ColorFromRef(bar.colour).rgb());
          m_changed += r;
        } else if (bar.top > was.top) {
          const QRect r(bar.x, was.top, bar.width, bar.top - was.top);
          vz::FillSolid(m_Canvas, r, vz::ColorFromRef(bar.back).rgb());
          m_changed += r;
        }
      } else {
        PaintBar(dc, g, bar.x, bar.top, bar.colour, bar.back);
        m_changed += QRect(bar.x, 0, bar.width, bar.bottom);
      }
      was = bar;
      ++k;
    }
  }
  // All buffered frames are counted, though only the newest is drawn, and they count even when
  // nothing could be drawn.
  m_nPointsDrawn += std::max(0, frames);
  m_nBufferedFrames = 0;
}

void CColumnUnwrapper::PostAnalysisMessage() {
  // Repeated paints give one message: the flag stays set until DrawAnalysis finds the time sweep
  // again.
  if (m_bMessagePosted) return;
  m_bMessagePosted = true;
  // The message is shown from the event loop, not in the middle of a paint. With this window as
  // context, the call is dropped if the window is destroyed first.
  QTimer::singleShot(0, this, [] {
    vz::ShowMessage("В режиме Анализ должно быть открыто окно ВР", vz::MsgIcon::Stop);
  });
}

void CColumnUnwrapper::DrawAnalysis(QPainter& dc, const UnwDisplayConfig& cfg) {
  // Inside the program the time sweep must be open; a host of its own
  // (tests, measurements) stands for it.
  DisplayFrame* f = DisplayHost::Frame();
  if (f ? !f->TimeSweep() : !DisplayHost::HostPresent()) {
    // Returning here leaves the canvas with its earlier picture.
    PostAnalysisMessage();
    return;
  }
  m_bMessagePosted = false;
  auto& hooks = vz::DisplayHooks();
  // The frame under the time sweep's own marker: an open fragment narrows
  // what the fragment and the gap show, not the bars.
  const auto span = hooks.timeSweepMarkerSpan ? hooks.timeSweepMarkerSpan() : std::pair<int32_t, int32_t>{0, 0};
  // Has to come before Geometry(), because it sets m_nBars for the current traces.
  DrawAnalysisBackground(dc, cfg);
  const vz::BarGeometry g = Geometry();
  if (!g.Drawable()) return;
  const int plotWidth = g.width - 3 * g.w10;
  QImage memory(QSize(std::max(1, plotWidth), std::max(1, g.bottom)), QImage::Format_RGB32);
  memory.fill(vz::ColorFromRef(cfg.TimeFragment.BackColor));
  // The lambda lets missing data end the bar drawing early while the copy after it still runs, so
  // the plot then shows plain background instead of old bars.
  [&] {
    if (span.second <= span.first || !DisplayHost::AnalysisFileReadable()) return;
    const int n = std::clamp(DisplayHost::ChannelCount(1), 0, 16);
    if (n <= 0) return;
    // The middle of the span, for example 150 for 100 to 200. Widening to 64 bits first keeps the
    // sum from overflowing.
    const int64_t frame = (int64_t{span.first} + span.second) / 2;
    // Room for 16 channels of three values, the most that the clamp on n allows.
    std::array<int16_t, 48> one{};
    // Offset and length are in bytes, six per channel: with n = 4, frame 150 starts at 3600 and
    // takes 24 bytes.
    if (DisplayHost::ReadAnalysisData(one.data(), frame * 6 * n, int64_t{6} * n) <= 0) return;
    SysConfiguration sys{};
    DisplayHost::GetSysConfig(sys);
    // Both flags together select the samples as read; otherwise each channel is rotated first.
    const bool raw = sys.Porogi.PrPorogVkl && sys.Porogi.bVklIsDefectEx;
    HardwareRecord hw{};
    const bool haveHw = DisplayHost::GetHardwareRecord(hw);
    // Overrides the loaded coefficient, so 1000 stays in force when the correction is off or there
    // is no hardware record. The additional channel itself is also rotated with this value, before
    // its own result replaces it for the bars.
    sys.DopChan.GapKorrKoef = 1000;
    if (haveHw && hw.DopChan && sys.DopChan.DopVklKorr) {
      // The additional channel is the last data channel of the frame.
      const int a = vz::DopChanPairIndex(n);
      int y = one[3 * a + 1];
      if (!raw) y = vz::RotateChannel(one[3 * a], one[3 * a + 1], 15, sys).y;
      sys.DopChan.GapKorrKoef = vz::GapCorrection(y, sys);
    }
    QPainter mem(&memory);
    int k = 0;
    // Bars are placed from column 0 of the image; g.left is added only when the image is copied to
    // the canvas.
    const vz::BarGeometry local{g.width, g.height, g.bottom, g.w10, g.h10, g.barWidth, 0};
    for (int c = 0; c < n; ++c) {
      int x = one[3 * c], y = one[3 * c + 1];
      if (!raw) {
        const vz::SignalPoint p = vz::RotateChannel(x, y, c, sys);
        x = p.x;
        y = p.y;
      }
      const TraceFlags t = cfg.TimeFragment.ActiveTraces[c];
      for (int comp = 0; comp < 2; ++comp) {
        // k advances for active traces only, so the bars stand without gaps. A bar and its label
        // are matched by position alone, so this order has to agree with that of ActiveBarTraces.
        if (!(comp ? t.Y : t.X)) continue;
        // A rotated value can leave the 16-bit range; it is brought back to the range the live
        // samples have.
        const int v = std::clamp(comp ? y : x, -32768, 32767);
        PaintBar(mem, local, k * g.barWidth, vz::ValueToBarTop(v, g.bottom, m_nScale), cfg.ChanColors[c],
                 cfg.TimeFragment.BackColor);
        ++k;
      }
    }
  }();
  dc.drawImage(QPoint(g.left, 0), memory, QRect(0, 0, plotWidth, g.bottom));
}

void CColumnUnwrapper::OnPaint() {
  EnsureCanvas();
  if (m_Canvas.isNull()) return;  // a client without a canvas shows nothing
  UnwDisplayConfig cfg;
  TakeDisplaySettings(cfg);
  QPainter dc(&m_Canvas);
  m_changed = QRegion();
  // Decided before the branches below change the flags, because RedrawNow reads it afterwards to
  // choose between a full and a partial update.
  m_bLivePaint = m_bNewData && !m_bClear;
  // Whatever else is drawn covers the live bars.
  if (!m_bLivePaint) m_liveBars.clear();
  if (m_bNewData && m_bClear) {
    m_bClear = 0;
    DrawBackground(dc, cfg);
    return;
  }
  if (m_bNewData) {
    auto block = std::make_unique<ProcessedBlock>();
    if (auto& h = vz::DisplayHooks(); h.getLastBlock) h.getLastBlock(*block);
    const int n = std::clamp(DisplayHost::ChannelCount(1), 0, 16);
    const int64_t values = n > 0 ? int64_t{block->count} * 3 * n : 0;
    // A block larger than the buffer is cut, and the division below then drops a partial frame:
    // with n = 4, 100 values would give 8 frames of 12.
    const int64_t fit = std::min<int64_t>(values, kBlockValues);
    m_nBufferedFrames = n > 0 ? static_cast<int32_t>(fit / (3 * n)) : 0;
    if (fit > 0) std::memcpy(m_samples.data(), block->values, size_t(fit) * sizeof(int16_t));
    DrawLiveBars(dc, cfg);
    // The block is used up here, so a later paint without a new one does not draw it again.
    m_bNewData = 0;
    return;
  }
  if (DisplayHost::AnalysisMode()) {
    DrawAnalysis(dc, cfg);
    return;
  }
  // Outside analysis mode, a paint between blocks, such as after a resize, leaves the chart
  // without bars. The next block fills whole columns again because m_liveBars was emptied above.
  DrawBackground(dc, cfg);
}
