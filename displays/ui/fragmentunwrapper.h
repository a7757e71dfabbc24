#pragma once
// CFragmentUnwrapper: the fragment window "Фрагмент". One row per active
// trace at full time resolution. While the installation records it draws
// the newest blocks as a sweep from left to right that turns into a strip
// chart scrolling from right to left once it has reached the right edge,
// tests them against the thresholds and raises the indication and the
// outputs. In analysis mode it draws the span under the time sweep's
// fragment marker, with its own sub-marker that narrows the span the
// complex planes show, the value read-outs and complex plane 1's peak marks.
//
// Everything is drawn into a canvas of the whole client area; the paint
// event only copies the canvas. The dialog bar covers the top 30 pixels.
#include <QImage>
#include <QMdiSubWindow>
#include <QRect>
#include <QRegion>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "displays/ui/dlgbar.h"
#include "displays/fragment.h"
#include "displays/timesweep.h"
#include "displays/ui/canvasimage.h"
#include "processing/signalhelpers.h"

class QScrollBar;
struct UnwDisplayConfig;

namespace vz {

// What the fragment needs beyond the shared display services; an empty call
// falls back to the main frame's windows.
struct FragmentServices {
  // The display record (default: the display-settings sheet); false without one.
  std::function<bool(UnwDisplayConfig&)> getDisplaySettings;
  // The mode flags (defaults: the main frame's, none without a frame).
  std::function<bool()> hasFrame;
  std::function<bool()> analysisMode;
  std::function<int32_t()> sampleCount;  // samples recorded, 0 before any
  // CAcquisition::ReadTempSamples(n, 1): the pair at sample n of the
  // processed recording; (0, 0) past its end.
  std::function<std::pair<int16_t, int16_t>(int64_t n)> readSample;
  // The time sweep's scroll position, marker and compression; false without
  // a time sweep.
  std::function<bool(TimeSweepView&)> timeSweep;
  // Complex plane 1's peak-to-peak pair: false unless the plane is open with
  // its flag set; else its main channel index, compression and the pair of
  // each channel.
  struct PeakPair {
    int channel = -1;
    int compression = 1;
    std::array<std::pair<int32_t, int32_t>, 16> frames{};
  };
  std::function<bool(PeakPair&)> peakPair;
};
FragmentServices& FragmentHooks();

}  // namespace vz

class CFragmentUnwrapper : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CFragmentUnwrapper(QWidget* parent = nullptr);
  ~CFragmentUnwrapper() override;

  // ----- called by the main frame -----
  void RestoreState();
  void SaveState();
  void NotifyNewData();
  void ResetData();
  void NotifyStop() {}
  // Invalidates the plot and paints at once (the main frame's redraw).
  void RedrawNow();
  // What the main frame's span function needs of the window.
  vz::FragmentView SpanView() const;

  // ----- the drawing (into the canvas) -----
  void OnPaint();
  void DrawFrame(const QRect& client);
  // The frame into a bitmap covering `r` (its top band left out), the row
  // labels on the canvas; in analysis mode with the read-out strip, the
  // read-outs and the sub-marker.
  void DrawFrameToBitmap(QImage& bitmap, const QRect& r);
  int SampleToY(int32_t value, int row, int rowHeight) const;
  int DecimateMinMax(int16_t* frames, int count) const;
  void DrawLive(std::vector<int16_t>& frames, int count);
  void DrawAnalysisFragment();

  // ----- input -----
  void OnLButtonDown(int x, int y);
  void OnLButtonUp();
  void OnMouseMove(int x, int y);
  void OnHScroll(vz::ScrollCode code, int32_t track = 0);

  const QImage& Canvas() const { return m_canvas; }
  QWidget* Client() const { return m_client; }
  CDlgBar& DlgBar() { return m_dlgBar; }
  QScrollBar* HScrollBar() const { return m_pScroll; }
  int Compression() const { return m_dlgBar.m_nCompression; }

  // ----- members other parts read and write -----
  QRect m_rcRestore;
  int32_t m_bNewData = 0;
  int32_t m_bClear = 1;
  COLORREF m_crFirstPoint = 0xffff32;
  std::vector<int16_t> m_samples;  // 49152 values
  int32_t m_nBufferedFrames = 0;
  int32_t m_nSweepX = 30;
  int32_t m_nLastY = 0;
  std::array<int32_t, 32> m_nPrevY{};
  std::vector<int16_t> m_pHistory;  // at most 135168 values
  int m_nHistoryFrames = 0;
  int32_t m_bScrolling = 0;
  int32_t m_nScale = 1;
  uint8_t m_nRows = 1;
  std::vector<std::string> m_strRowLabels;
  int32_t m_nFirstFrame = 0, m_nLastFrame = 0;
  int32_t m_nMarkerPos = 0;
  int32_t m_nMarkerHalfWidth = 0;
  int32_t m_nDragMode = 0;
  int32_t m_bDragging = 0;
  std::array<int32_t, 32> m_nTraceLevel{};
  int32_t m_nScrollPos = 0;
  std::vector<std::string> m_strReadouts;  // the analysis read-outs, one per row
  int32_t m_nStripMoves = 0;  // strip-chart paints that moved the chart on instead of drawing it anew

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Inputs;
  Inputs TakeInputs();
  void EnsureCanvas();
  void TakeOrigin();
  QImage PlotView();
  void Indicate(int level, const vz::SweepConfig& cfg);
  void AfterMarkerMove();
  void OnDestroy();
  std::string Readout(const Inputs& in, int row) const;
  // The rows of the threshold lines on the plot bitmap, of rows `h` high.
  std::vector<int> BitmapThresholdRows(const Inputs& in, int h, bool analysis) const;
  // The strip chart's frame on the plot: drawn once and kept while nothing it
  // is drawn from changes; otherwise only the rows the traces drew on at the
  // last paint are put back.
  struct StripFrameKey;
  StripFrameKey StripKeyOf(const Inputs& in) const;
  void PrepareStripFrame(QImage& bitmap, StripFrameKey key);
  struct StripFrameKey {
    QSize size;
    int rows = 0;
    COLORREF background = 0;
    QRgb face = 0;
    int origin = 0;
    bool analysis = false;
    std::vector<std::string> labels;
    std::vector<int> lines;
    bool operator==(const StripFrameKey&) const = default;
  };

  QWidget* m_client = nullptr;
  QScrollBar* m_pScroll = nullptr;
  CDlgBar m_dlgBar;
  QImage m_canvas;
  vz::CanvasRefusal m_canvasRefusal;  // a canvas that could not be had
  // Reads `span` frames from frame `first` of the processed recording and
  // decimates them by k (k below 1 keeps them); the frames left are in
  // m_spanBuffer, their count is returned.
  int ReadSpan(int64_t first, int64_t span, size_t stride, int32_t k);
  std::vector<int16_t> m_spanBuffer;  // the analysis span's frames as drawn
  std::vector<int16_t> m_spanPiece;   // one piece as read
  QImage m_stripFrame;                // the strip chart's frame, without traces
  StripFrameKey m_stripKey;
  bool m_stripValid = false;  // the plot holds m_stripFrame plus the traces of the last paint
  std::vector<std::pair<int, int>> m_stripDirty;  // rows drawn on by those traces
  // While nothing the traces are drawn with changes, a paint moves the
  // chart's old segments left and draws only the new ones.
  std::vector<int64_t> m_stripTraceKey;  // what the traces of the last paint were drawn with
  int m_nStripFresh = 0;                  // frames that were new at the last paint
  // Per dotted row of the frame, 1 where a trace covers its pixel.
  std::vector<uint8_t> m_stripCover;
  // The part of the client drawn since the screen was last updated: every
  // draw adds what it changed (a full draw the whole client).
  QRegion m_shownAnew;
  // Per row of the frame: whether it is of one colour, and that colour.
  std::vector<uint8_t> m_stripRowPlain;
  std::vector<QRgb> m_stripRowColour;
  vz::SweepOrigin m_origin = vz::SweepOrigin::Plot;  // of the paint under way
  bool m_destroyed = false;
  bool m_painting = false;
  bool m_bNoSweepShown = false;  // the missing time sweep has been reported
};
