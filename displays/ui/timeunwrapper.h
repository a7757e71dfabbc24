#pragma once
// CTimeUnwrapper: the time sweep "Временная развертка". One row per active
// trace; while the installation records it draws the newest blocks as a
// sweep from left to right that starts again at the left edge, tests them
// against the thresholds and raises the indication and the outputs; in
// analysis (and in control mode while nothing is recorded) it draws the
// decimated display file with the fragment marker, the read-outs and the
// length axis. The user cannot close it.
//
// Everything is drawn into a canvas of the whole client area; the paint
// event only copies the canvas. The dialog bar covers the top 30 pixels.
#include <QImage>
#include <QMdiSubWindow>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "displays/ui/dlgbar.h"
#include "displays/gradient.h"
#include "displays/sorting.h"
#include "displays/timesweep.h"
#include "displays/ui/canvasimage.h"

class CTimeUnwrapper;
class QPainter;
class QScrollBar;
struct UnwDisplayConfig;

namespace vz {

class SweepRaster;  // direct pixel drawing into the canvas

// What the time sweep needs of the main frame and the acquisition object
// beyond the shared display services. An empty call falls back to the main
// frame's members where it has them, else to "not there".
struct TimeSweepServices {
  // CUnwConfigDlg::GetDisplaySettings (default: the main frame's sheet);
  // false without a sheet.
  std::function<bool(UnwDisplayConfig&)> getDisplaySettings;
  // The mode flags (defaults: the main frame's, none without a frame).
  std::function<bool()> hasFrame;
  std::function<bool()> analysisMode;
  std::function<bool()> recording;
  std::function<int32_t()> sampleCount;     // samples recorded, 0 before any
  std::function<std::string()> startupDir;  // directory current at main-window creation
  // CAcquisition::ReadTempSamples(n, source): the two values at sample n of
  // "c:\verluntemp.tmp" (0) or "c:\verlundfil.tmp" (1); (0, 0) past the end.
  std::function<std::pair<int16_t, int16_t>(int64_t n, int source)> readTempSamples;
  // Frames of the display file "C:\compdata.vrn"; -1 when it is not open.
  std::function<int64_t()> displayFileFrames;
  // The filtered temporary recording is open.
  std::function<bool()> filteredFileOpen;
  // The record length in raw frames, kept by the main frame.
  std::function<void(int64_t)> storeRecordLength;
  // The main frame's redraw of the open windows of a kind.
  std::function<void(int kind, int reset)> redraw;
  // Clears complex plane 1's peak-to-peak flag when it is set.
  std::function<void()> clearPeakToPeak;
  // In analysis mode the destroy handler closes an open fragment window.
  std::function<void()> closeFragment;
  // Rebuilds "C:\compdata.vrn" (CompressData) and fits the recording into
  // the window (UpdateCompressionFactor); built with the decimated display data.
  std::function<bool(CTimeUnwrapper&, bool showProgress)> compressData;
  std::function<void(CTimeUnwrapper&)> updateCompressionFactor;
};
TimeSweepServices& TimeSweepHooks();

}  // namespace vz

class CTimeUnwrapper : public QMdiSubWindow, public vz::DlgBarTimeSweep {
  Q_OBJECT

 public:
  explicit CTimeUnwrapper(QWidget* parent = nullptr);
  ~CTimeUnwrapper() override;

  // ----- called by the main frame -----
  void RestoreState();
  void SaveState();
  void NotifyNewData();
  void ResetData();
  void NotifyStop() {}
  // Invalidates the plot and paints at once (the main frame's redraw).
  void RedrawNow();
  bool CompressData(bool showProgress);
  void UpdateCompressionFactor();
  // The compression UpdateCompressionFactor gives a recording of `frames`
  // frames in the window as it is now.
  int FitCompression(int64_t frames) const;
  int DecimateMinMax(int16_t* samples, int frames) const;
  // The raw frames of the fragment span.
  vz::FrameSpan FragmentSpan() const;
  // The sorting buffer of processed frames carried between passes; the main
  // frame empties it at "Старт" and "Стоп".
  void ClearCarriedFrames();

  // ----- the drawing (into the canvas) -----
  void OnPaint();
  void DrawFrame(QPainter& p, const QRect& client);
  // Draws the held frames, thinning them in place (they are used up).
  void DrawLive(std::vector<int16_t>& buffer, int frames);
  void DrawAnalysis();
  vz::SweepY SampleToY(int32_t value, int row, int rowHeight);
  // Fills the C-scan table from the system's colour scheme; false (table
  // unchanged) when the file is missing or refused.
  bool LoadCScanColours();

  // ----- input -----
  void OnLButtonDown(int x, int y);
  void OnLButtonUp();
  void OnMouseMove(int x, int y);
  void OnHScroll(vz::ScrollCode code, int32_t track = 0);

  // ----- the dialog bar's view of the window (vz::DlgBarTimeSweep) -----
  int ClientWidth() const override;
  int FragmentHalfWidth() const override { return m_nMarkerHalfWidth; }
  int32_t ScrollPosition() const override { return m_nScrollPos; }
  void SetScrollPosition(int32_t position) override;
  void CompressData(int flag) override { CompressData(flag != 0); }
  void RepaintPlot() override { RedrawNow(); }

  const QImage& Canvas() const { return m_canvas; }
  QWidget* Client() const { return m_client; }
  CDlgBar& DlgBar() { return m_dlgBar; }
  QScrollBar* HScrollBar() const { return m_pScroll; }
  int Compression() const;

  // ----- members other parts read and write -----
  int32_t m_nAnalysisCompression = 1;
  int32_t m_nScrollPos = 1;
  std::vector<std::string> m_strRowLabels;
  QRect m_rcRestore;
  int32_t m_bDragging = 0;
  int32_t m_bClear = 1;
  COLORREF m_crFirstPoint = 0xffff32;
  int32_t m_nStartFrame = 0;
  int32_t m_bNewData = 0;
  std::vector<int16_t> m_samples;  // 49152 values
  int32_t m_nBufferedFrames = 0;
  uint8_t m_nRows = 1;
  int32_t m_nSweepX = 30;
  int32_t m_nLastY = 0;
  std::array<int32_t, 32> m_nPrevY{};
  int32_t m_nScale = 1;
  int32_t m_nMarkerPos = 0;
  int32_t m_nMarkerHalfWidth = 0;
  int32_t m_nDragMode = 0;
  std::array<int32_t, 32> m_nTraceLevel{};
  int32_t m_nColourIndex = 32768;
  std::vector<COLORREF> m_crCScan;  // 65537 entries
  std::vector<std::string> m_strReadouts;  // read-outs of the analysis picture, one per row
  std::vector<QRect> m_readoutBoxes;       // where each read-out's text stands
  std::vector<QRect> m_axisLabelBoxes;     // where each label of the length axis stands
  vz::SortingLevels m_levels;       // held flag = m_bLevelBuffersHeld

  static constexpr int kSampleValues = 49152;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Inputs;
  Inputs TakeInputs();
  static vz::SortingTransform SortingTransform(const Inputs& in, int mode);
  void EnsureCanvas();
  void DrawThresholdLines(vz::SweepRaster& r, const Inputs& in, int left, int right, int h);
  struct TraceGeom;
  void PrepareTraces(const Inputs& in, int h, int topOffset, bool sorting, std::array<TraceGeom, 32>& g);
  void DrawLiveSorting(const std::vector<int16_t>& block, int frames, const Inputs& in,
                       const std::array<TraceGeom, 32>& g, bool cscan, int h);
  void DrawAnalysisFrame(QPainter& window, const Inputs& in, int64_t records);
  void DrawMarker(vz::SweepRaster& plot, int plotHeight, int right);
  void RaiseIndication(int level, const vz::SweepConfig& cfg);
  void AfterMarkerMove();
  void OnDestroy();
  void RefitAfterResize();
  QColor ButtonFace() const;
  vz::SweepOrigin CurrentOrigin() const;

  QWidget* m_client = nullptr;  // the client area: canvas and dialog bar
  QScrollBar* m_pScroll = nullptr;
  CDlgBar m_dlgBar;
  QImage m_canvas;
  vz::CanvasRefusal m_canvasRefusal;  // a canvas that could not be had
  vz::MarkerGrab m_grab = vz::MarkerGrab::None;
  std::vector<int16_t> m_sorting;  // carried sorting frames
  std::vector<int16_t> m_analysisFrames;  // one window width of display frames
  int32_t m_nSortingFrames = 0;
  bool m_destroyed = false;
  bool m_painting = false;
  // What the last drawing changed on the canvas: a live pass marks the strip
  // of columns it drew, anything else the whole canvas.
  QRect m_drawn;
  bool m_drawnAll = false;
  // The left margin with the row labels as the frame drew it last, and what
  // it was drawn from: the same margin is put back instead of drawn again.
  QImage m_labelMargin;
  std::vector<std::string> m_marginLabels;
  int m_marginRowHeight = -1;
  QRgb m_marginFace = 0;
  bool m_bRefitPending = false;  // a refit after a resize is queued
  bool m_bRefitting = false;
  int m_nFitWidth = -1;          // client width the last fit was made for
  vz::SweepOrigin m_origin = vz::SweepOrigin::Plot;  // of the paint under way
};
