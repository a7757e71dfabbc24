#pragma once
// CColumnUnwrapper: "Столбчатая диаграмма", one bar per active trace of the
// time sweep's configuration, as high as that component's magnitude: the
// newest frame of each block while recording, the frame at the time sweep's
// marker centre in analysis mode.
#include <QFont>
#include <QImage>
#include <QMdiSubWindow>
#include <QPen>
#include <QRect>
#include <QRegion>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "displays/columnchart.h"
#include "displays/ui/canvasimage.h"
#include "displays/unwdisplayconfig.h"

class CColumnUnwrapper;
class QPainter;
class QScrollBar;

class CColumnClient : public QWidget {
  Q_OBJECT
 public:
  explicit CColumnClient(CColumnUnwrapper* owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  CColumnUnwrapper* owner_;
};

class CColumnUnwrapper : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CColumnUnwrapper(QWidget* parent = nullptr);
  ~CColumnUnwrapper() override;

  // The main frame's calls.
  void NotifyNewData();
  void ResetData();
  void NotifyStop() {}
  void RestoreWindowPosition();
  void SaveWindowPosition();
  // Redraw request (kinds 7 and 0): paints at once; `reset` restarts the count.
  void RedrawNow(bool reset);

  void OnPaint();
  void DrawBackground(QPainter& dc, const UnwDisplayConfig& cfg);
  void DrawLiveBars(QPainter& dc, const UnwDisplayConfig& cfg);
  void DrawAnalysis(QPainter& dc, const UnwDisplayConfig& cfg);
  void DrawAnalysisBackground(QPainter& dc, const UnwDisplayConfig& cfg);
  int ValueToBarTop(int v) const;

  // The marker the mouse moves and the hidden scroll bar's messages.
  void OnLButtonDown(int x);
  void OnLButtonUp() { m_bDragging = 0; }
  void OnMouseMove(int x, int y);
  void OnHScroll(vz::ScrollCode code, int32_t track);
  QScrollBar* ScrollBar() const { return m_pScroll; }

  const QImage& Canvas() const { return m_Canvas; }
  CColumnClient* Client() const { return m_pClient; }
  vz::BarGeometry Geometry() const;

  int32_t m_nScrollPos = 1;
  std::array<QString, 32> m_strBarLabels;
  QRect m_rcRestore;
  int32_t m_bClear = 1;
  QPen m_pPenGridDot;
  int32_t m_nPointsDrawn = 0;
  int32_t m_bNewData = 0;
  std::vector<int16_t> m_samples;  // one processed block
  int32_t m_nBufferedFrames = 0;
  uint8_t m_nBars = 1;
  int32_t m_nScale = 1;
  QFont m_fontBold;
  int32_t m_bDragging = 0;
  int32_t m_nMarkerPos = 0;
  int32_t m_nMarkerHalfWidth = 0;
  int32_t m_nDragMode = 0;  // 0 the centre, 1 an edge

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class CColumnClient;
  void EnsureCanvas();
  void TakeDisplaySettings(UnwDisplayConfig& cfg) const;
  void UpdateScale();
  // Builds the labels and the bar count and draws them under the plot.
  void DrawBarLabels(QPainter& dc, const UnwDisplayConfig& cfg);
  void PaintBar(QPainter& dc, const vz::BarGeometry& g, int x, int top, uint32_t colour, uint32_t back);
  void PostAnalysisMessage();

  void RedrawPlanesAndFragment();

  CColumnClient* m_pClient = nullptr;
  QScrollBar* m_pScroll = nullptr;
  QImage m_Canvas;
  vz::CanvasRefusal m_canvasRefusal;  // a canvas that could not be had
  bool m_bMessagePosted = false;  // the time-sweep message waits in the queue or was shown
  // Each bar as the last live paint left it on the canvas: the next live
  // paint fills only the rows where a bar grew or shrank. Emptied whenever
  // anything else is drawn on the canvas.
  struct LiveBar {
    int x = 0, width = 0, top = 0, bottom = 0;
    uint32_t colour = 0, back = 0;
  };
  std::vector<LiveBar> m_liveBars;
  bool m_bLivePaint = false;  // the last paint was a live one: only m_changed is new on the canvas
  QRegion m_changed;
};
