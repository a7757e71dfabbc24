/*
 * Shows one measured gap as a vertical bar on a millimetre scale, with its value as text below.
 * OnPaint() draws everything into m_Canvas, and the client widget copies that to the screen. New
 * data sets m_bNewData and paints at once: the first such paint after a reset draws just the
 * scale, later ones take the last frame of the newest block and change only what differs from the
 * state kept in m_live. Without new data, analysis mode draws the gap at the middle of the time
 * sweep's fragment span; otherwise the bare scale is drawn.
 */
#include "displays/ui/zazorunwrapper.h"

#include <QMdiArea>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "displays/gapchart.h"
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
#include "settings/pagevalues.h"
#include "settings/sysconfiguration.h"

using vz::DisplayFrame;
using vz::DisplayHost;

namespace {
constexpr const char* kSection = "ZazorUnwrapper";
constexpr uint32_t kText = 0x808080;
// The low byte is red, as in a Windows COLORREF, so 0x0000FF is pure red and not blue.
constexpr uint32_t kRed = 0x0000FF;
constexpr int kWidth = 150;
}  // namespace

CZazorClient::CZazorClient(CZazorUnwrapper* owner) : QWidget(owner), owner_(owner) {
  // paintEvent() covers the exposed area from the canvas, so Qt need not erase it first, which
  // could flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CZazorClient::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // Copies just the exposed rectangles, which keeps the small updates of a live bar cheap.
  for (const QRect& r : event->region()) vz::BlitCanvas(p, owner_->m_Canvas, r);
}

void CZazorClient::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Redraws the canvas at the new size before the paint event that follows a resize copies it.
  owner_->OnPaint();
}

CZazorUnwrapper::CZazorUnwrapper(QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QStringLiteral("Зазор"));
  m_samples.assign(kBlockValues, 0);
  m_pPenGridDot = QPen(vz::ColorFromRef(kText), 0, Qt::DotLine);
  m_pPenBlack = QPen(Qt::black, 1, Qt::SolidLine);
  m_fontBold = QFont(QStringLiteral("Arial"));
  m_fontBold.setPixelSize(14);
  m_fontBold.setBold(true);
  m_pClient = new CZazorClient(this);
  setWidget(m_pClient);
  if (DisplayFrame* f = DisplayHost::Frame()) f->AdoptDisplayWindow(this);
  resize(kWidth, 450);
  hide();
}

// The state is saved here, while the base window still exists and can report its geometry and show
// state.
CZazorUnwrapper::~CZazorUnwrapper() {
  NotifyStop();
  SaveState();
  if (DisplayFrame* f = DisplayHost::Frame()) f->ForgetDisplayWindow(this);
}

void CZazorUnwrapper::RestoreState() {
  // The default rectangle is 1280 - 1130 = 150 pixels wide, the same as kWidth. With a stored
  // maximised state it goes into m_rcRestore, and resizeEvent() applies it once the window becomes
  // normal.
  vz::RestoreWindowRect(*this, kSection, vz::Rect{1130, 0, 1280, 450}, vz::StoredShowState(kSection, 1),
                        "Невозможно восстановить позицию окна Зазор", m_rcRestore);
}

void CZazorUnwrapper::SaveState() {
  // A minimised window leaves both keys as they were, so the earlier place and state survive.
  if (isMinimized()) return;
  vz::ProfileBatch batch(vz::AppProfile());  // the window's keys are written at once
  vz::SaveWindowRect(*this, kSection, m_rcRestore);
  vz::AppProfile().WriteInt(kSection, "WinState", isMaximized() ? 3 : (isHidden() ? 0 : 1));
}

void CZazorUnwrapper::resizeEvent(QResizeEvent* event) {
  QMdiSubWindow::resizeEvent(event);
  if (isMaximized() || isMinimized()) return;
  if (!m_rcRestore.isEmpty()) {
    const QRect r = m_rcRestore;
    // Emptied before setGeometry(), because that call can bring another resize event, which would
    // otherwise apply the same rectangle again.
    m_rcRestore = QRect();
    setGeometry(r);
    return;
  }
  // Sizing by the border keeps the window 150 pixels wide.
  if (width() != kWidth && !m_bSizing) {
    // The flag stops the nested resize event from resizing again, which could go on without end if
    // the window could not take this width.
    m_bSizing = true;
    resize(kWidth, height());
    m_bSizing = false;
  }
}

void CZazorUnwrapper::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  OnPaint();
}

void CZazorUnwrapper::NotifyNewData() {
  m_bNewData = 1;
  RedrawNow();
}

// The next paint with new data then lays down a fresh scale instead of drawing a bar over the old
// picture.
void CZazorUnwrapper::ResetData() {
  m_nBufferedFrames = 0;
  m_bClear = 1;
}

void CZazorUnwrapper::RedrawNow() {
  // Has to run first: it sets m_bLivePaint and m_changed, which decide between an immediate
  // repaint of the whole client and a queued update of the changed parts.
  OnPaint();
  if (!m_bLivePaint) {
    m_pClient->repaint();
  } else if (!m_changed.isEmpty()) {
    // A live paint changes only what differs from the last one; it is shown
    // with the other windows' changes of the same block.
    m_pClient->update(m_changed);
  }
}

void CZazorUnwrapper::EnsureCanvas() {
  // An image of zero width or height would be null, so a collapsed client still gets one pixel.
  const QSize s = m_pClient->size().expandedTo(QSize(1, 1));
  if (m_Canvas.size() != s && !m_canvasRefusal.Refused(s)) {
    m_Canvas = vz::NewCanvas(s, Qt::black, this, m_canvasRefusal);
    // The new canvas no longer holds the last bar, so the next live paint must draw it whole.
    m_live.valid = false;
  }
}

// Without the sheet only the background colour comes from the profile and the rest stays at its
// initial value. DrawAnalysis() uses the result to decide whether a measured gap may be drawn.
bool CZazorUnwrapper::TakeSettings(UnwDisplayConfig& cfg) const {
  cfg = UnwDisplayConfig{};
  if (CUnwConfigDlg* sheet = DisplayHost::DisplaySheet()) {
    sheet->GetDisplaySettings(cfg);
    return true;
  }
  cfg.TimeFragment.BackColor =
      static_cast<ColorRef>(vz::AppProfile().GetInt(vz::kUnwProfileSection, "TFBackColor", 0));
  return false;
}

void CZazorUnwrapper::DrawBackground(QPainter& dc, uint32_t back, int32_t minZazor) {
  const int W = m_pClient->width(), H = m_pClient->height();
  // The bottom 40 pixels are kept for the value text; a client lower than that gets a chart of
  // height 0.
  const int B = std::max(0, H - 40);
  const int q = W / 4, h10 = B / 10;
  dc.fillRect(QRect(0, 0, W, H), vz::ColorFromRef(back));
  dc.setPen(m_pPenGridDot);
  for (int i = 1; i <= 9; ++i) dc.drawLine(0, i * h10, W, i * h10);
  for (int j = 1; j <= 4; ++j) dc.drawLine(j * q, 0, j * q, B);
  dc.setFont(m_fontBold);
  dc.setPen(vz::ColorFromRef(kText));
  const int ascent = dc.fontMetrics().ascent();
  for (int i = 1; i <= 9; ++i) {
    const double left = (10 - i) * 40 / (4.0 * 20);
    dc.drawText(3, i * h10 - 10 + ascent, QString::fromStdString(vz::FormatFixed(left, 2)));
    dc.drawText(W - q + 3, i * h10 - 10 + ascent,
                QString::fromStdString(vz::FormatFixed(left + minZazor / 1000.0, 2)));
  }
  dc.drawText(q - 15, 5 + ascent, QStringLiteral("В"));
  dc.drawText(W - q + 3, 5 + ascent, QStringLiteral("мм"));
  dc.setPen(m_pPenBlack);
  dc.drawLine(0, 0, 30, 0);
}

// Draws the bar and its value text. With `live` set, dc must be painting on m_Canvas, because the
// short way below fills the canvas directly; the analysis picture passes its own image and is
// drawn in full.
void CZazorUnwrapper::PaintBar(QPainter& dc, int v, double factor, const UnwDisplayConfig& cfg, int32_t minZazor,
                               int32_t maxKorr, bool live) {
  m_nGapScale = vz::kGapScale;
  const int W = m_pClient->width(), H = m_pClient->height();
  const int B = std::max(0, H - 40);
  const int q = W / 4;
  const vz::GapLimits limits = vz::MakeGapLimits(minZazor, maxKorr);
  m_nBarLeft = q;
  // A negative gap gets the bar of gap 0, while the colour and the text still go by v itself.
  m_nBarTop = vz::GapValueToBarTop(std::max(v, 0), B);
  const int n = DisplayHost::ChannelCount(1);
  // The bar takes the colour of the last channel: 4 channels give ChanColors[3]. A count outside
  // the table gives black.
  const uint32_t channel = n >= 1 && n <= kDisplayChannelElements ? cfg.ChanColors[n - 1] : 0;
  // The bar turns red as soon as v reaches redCounts, not only above it.
  const uint32_t colour = limits.redCounts > v ? channel : kRed;
  const QColor back = vz::ColorFromRef(cfg.TimeFragment.BackColor);
  // The bar fills the two middle quarters and leaves the scale labels free: W = 150 gives q = 37
  // and a width of 111 - 38 = 73, columns 38 to 110.
  const int width = std::max(0, 3 * q - (q + 1));
  const QString text = QString::fromStdString(vz::GapValueText(vz::ShownGap(v, limits), factor));
  // What the last live paint left stays where it is the same.
  const bool same = live && m_live.valid && m_live.width == W && m_live.height == H &&
                    m_live.back == cfg.TimeFragment.BackColor;
  if (same && m_live.colour == colour) {
    // Only the top of the bar moved: the rows in between take the bar's
    // colour or the background, as the whole fill would.
    if (m_nBarTop < m_live.top) {
      // The bar grew: from top 200 to top 180, rows 180 to 199 take its colour.
      const QRect r(q + 1, m_nBarTop, width, m_live.top - m_nBarTop);
      vz::FillSolid(m_Canvas, r, vz::ColorFromRef(colour).rgb());
      m_changed += r;
    } else if (m_nBarTop > m_live.top) {
      // The bar shrank: from top 200 to top 230, rows 200 to 229 go back to the background.
      const QRect r(q + 1, m_live.top, width, m_nBarTop - m_live.top);
      vz::FillSolid(m_Canvas, r, back.rgb());
      m_changed += r;
    }
  } else {
    vz::FillOpaque(dc, QRect(q + 1, m_nBarTop, width, B - m_nBarTop), vz::ColorFromRef(colour));
    vz::FillOpaque(dc, QRect(q + 1, 0, width, m_nBarTop), back);
    m_changed += QRect(q + 1, 0, width, B);
  }
  dc.setFont(m_fontBold);
  const QFontMetrics fm = dc.fontMetrics();
  if (!same || m_live.text != text) {
    dc.setPen(vz::ColorFromRef(kText));
    // The value line's strip is cleared, so that a shorter value leaves
    // nothing behind. A line wider than the window is broken after the gap's
    // value, the correction on a second line, rather than cut at the edge.
    const int split = text.indexOf(QLatin1Char(';'));
    QRect cleared;
    // The text starts at x = 5, so W - 5 pixels are left for it. A text without a semicolon has no
    // place to break and stays on one line.
    if (fm.horizontalAdvance(text) <= W - 5 || split < 0) {
      cleared = QRect(0, H - 30, W, fm.height());
      vz::FillOpaque(dc, cleared, back);
      dc.drawText(5, H - 30 + fm.ascent(), text);
    } else {
      // The two lines end at the bottom of the client, but their strip never starts above the
      // chart's lower edge B.
      const int top = std::max(B, H - 2 * fm.height());
      cleared = QRect(0, top, W, H - top);
      vz::FillOpaque(dc, cleared, back);
      dc.drawText(5, top + fm.ascent(), text.left(split + 1));
      dc.drawText(5, top + fm.height() + fm.ascent(), text.mid(split + 1).trimmed());
    }
    m_changed += cleared.adjusted(0, -2, 0, 2);  // with what a glyph may reach beyond the strip
  }
  if (live) m_live = LiveGap{true, W, H, m_nBarTop, colour, cfg.TimeFragment.BackColor, text};
}

void CZazorUnwrapper::DrawGapValues(QPainter& dc) {
  m_nGapScale = vz::kGapScale;
  const int n = DisplayHost::ChannelCount(1);
  const int c = m_nBufferedFrames;
  m_nBufferedFrames = 0;
  // A block without frames leaves the picture as it is.
  if (c <= 0 || n <= 0 || int64_t{c} * 3 * n > kBlockValues) return;
  UnwDisplayConfig cfg;
  TakeSettings(cfg);
  SysConfiguration sys{};
  DisplayHost::GetSysConfig(sys);
  const int a = vz::DopChanPairIndex(n);
  // A frame holds three values for each of n channels, and the last frame stands for the block.
  // With c = 10, n = 4 and a = 2 the index is 9 * 12 + 6 + 1 = 115. The sign is turned because the
  // gap is recorded negative.
  const int v = -static_cast<int>(m_samples[size_t(c - 1) * 3 * n + 3 * a + 1]);
  PaintBar(dc, v, vz::ShownCorrection(sys.DopChan.GapKorrKoef), cfg, sys.DopChan.MinZazor, sys.DopChan.MaxKorr,
           true);
}

void CZazorUnwrapper::DrawAnalysis(QPainter& dc) {
  UnwDisplayConfig cfg;
  const bool haveSheet = TakeSettings(cfg);
  SysConfiguration sys{};
  DisplayHost::GetSysConfig(sys);
  const int W = m_pClient->width(), H = m_pClient->height();
  QImage memory(QSize(std::max(1, W), std::max(1, H)), QImage::Format_RGB32);
  QPainter mem(&memory);
  DrawBackground(mem, cfg.TimeFragment.BackColor, sys.DopChan.MinZazor);
  auto& hooks = vz::DisplayHooks();
  const auto span = hooks.timeSweepSpan ? hooks.timeSweepSpan() : std::pair<int32_t, int32_t>{0, 0};
  const int n = std::clamp(DisplayHost::ChannelCount(1), 0, 16);
  if (DisplayHost::AnalysisFileReadable() && span.second > span.first && n > 0) {
    // Leaves before the picture is copied, so the canvas keeps what it showed.
    if (!haveSheet) return;
    // The gap is read at the middle of the span: 100 to 300 gives frame 200. A frame is 3 * n
    // 16-bit values, or 6 * n bytes, so with n = 4 the read starts at 4800 and takes 24. If it
    // yields nothing, y stays 0 and the bar shows gap 0.
    const int64_t m = (int64_t{span.first} + span.second) / 2;
    std::array<int16_t, 48> one{};
    int y = 0;
    if (DisplayHost::ReadAnalysisData(one.data(), m * 6 * n, int64_t{6} * n) > 0)
      y = one[3 * vz::DopChanPairIndex(n) + 1];
    const int v = -y;
    DisplayFrame* f = DisplayHost::Frame();
    // In analysis the correction is worked out from the gap just read, while a live paint shows
    // the coefficient held in the configuration.
    const int field = f ? f->CorrectGap(v) : vz::GapCorrection(v, sys);
    PaintBar(mem, v, vz::ShownCorrection(field), cfg, sys.DopChan.MinZazor, sys.DopChan.MaxKorr);
  }
  mem.end();
  dc.drawImage(QPoint(0, 1), memory);
}

void CZazorUnwrapper::OnPaint() {
  EnsureCanvas();
  if (m_Canvas.isNull()) return;  // a client without a canvas shows nothing
  QPainter dc(&m_Canvas);
  m_changed = QRegion();
  // Decided before m_bClear is reset below, so that a paint of the bare scale counts as a full one
  // and the whole client is repainted.
  m_bLivePaint = m_bNewData && !m_bClear;
  // Whatever else is drawn covers the live bar and value.
  if (!m_bLivePaint) m_live.valid = false;
  if (m_bNewData && m_bClear) {
    // m_bNewData stays set here, so the next paint goes on to draw the bar over this scale.
    m_bClear = 0;
    UnwDisplayConfig cfg;
    TakeSettings(cfg);
    SysConfiguration sys{};
    DisplayHost::GetSysConfig(sys);
    DrawBackground(dc, cfg.TimeFragment.BackColor, sys.DopChan.MinZazor);
    return;
  }
  if (m_bNewData) {
    auto block = std::make_unique<ProcessedBlock>();
    if (auto& h = vz::DisplayHooks(); h.getLastBlock) h.getLastBlock(*block);
    const int n = std::clamp(DisplayHost::ChannelCount(1), 0, 16);
    const int64_t values = n > 0 ? int64_t{block->count} * 3 * n : 0;
    const int64_t fit = std::min<int64_t>(values, kBlockValues);
    // The division drops an incomplete last frame when the block is cut to the buffer: 100 values
    // at n = 4 give 100 / 12 = 8 frames. With no channels the count is 0 and DrawGapValues()
    // leaves the picture alone.
    m_nBufferedFrames = n > 0 ? static_cast<int32_t>(fit / (3 * n)) : 0;
    if (fit > 0) std::memcpy(m_samples.data(), block->values, size_t(fit) * sizeof(int16_t));
    DrawGapValues(dc);
    // A later paint without a new block, such as after a resize, then draws the analysis picture
    // or the bare scale; it also makes m_live invalid, so the next block draws its bar in full.
    m_bNewData = 0;
    return;
  }
  if (DisplayHost::AnalysisMode()) {
    DrawAnalysis(dc);
    return;
  }
  UnwDisplayConfig cfg;
  TakeSettings(cfg);
  SysConfiguration sys{};
  DisplayHost::GetSysConfig(sys);
  DrawBackground(dc, cfg.TimeFragment.BackColor, sys.DopChan.MinZazor);
}
