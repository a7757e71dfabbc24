#pragma once
// CCexUnwrapper: the complex-plane window "Комплексная плоскость" (1 to 4).
// It shows its main channel as a trace on a square grid with the threshold
// zones, reads out the point under the mouse and serves the calibration.
//
// The window draws into a canvas (QImage) of its whole client area; the
// toolbar and dialog bar take the top 32 pixels of it and the status bar
// the bottom 19, so all coordinates are client coordinates. Drawing happens
// in OnPaint (the paint dispatch); the widget's paint event only copies the
// canvas.
#include <QImage>
#include <QMdiSubWindow>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "displays/cexplane.h"
#include "displays/ui/canvasimage.h"
#include "displays/unwdisplayconfig.h"

class CDlgBar;
class CStatusLabel;
class QLabel;
class QPainter;
class QToolBar;
class QAction;
class CCexUnwrapper;

// The empty dialog bar of the complex plane: constructed and destroyed with
// the window, never created as a window.
class CTempDlg {
 public:
  CTempDlg() = default;
};

// The client area of a complex plane: shows the canvas, passes the mouse on.
class CCexClient : public QWidget {
  Q_OBJECT
 public:
  explicit CCexClient(CCexUnwrapper* owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CCexUnwrapper* owner_;
};

class CCexUnwrapper : public QMdiSubWindow {
  Q_OBJECT

 public:
  // Creates window `number` (1..4) as a hidden child of the main frame's
  // multi-document area (or top-level without a main frame).
  explicit CCexUnwrapper(int number, QWidget* parent = nullptr);
  ~CCexUnwrapper() override;

  // ----- used by the main frame -----
  void RestoreWindowState();
  void SaveWindowState();
  void NotifyNewData();
  void ClearData();
  void NotifyStop() {}
  void UpdateChannelLabel();
  // The display record's main channel of this plane chosen in the dialog
  // bar's channel list and shown in the caption.
  void ShowRecordMainChannel();
  // Invalidates the plot area (between the bars) and paints at once.
  void RedrawPlot();

  // ----- paint dispatch and drawing -----
  void OnPaint();
  void DrawAll(QPainter& dc, const QRect& client);
  void DrawTrace(const int16_t* frames, int count, QPainter& dc, const QRect& client);
  void DrawAnalysis(const QRect& client);
  int ThresholdLevel(int32_t x, int32_t y) const;
  // The cross marker; with `flag` clear only its white part.
  void DrawCross(QPainter& dc, int x, int y, bool flag);
  int DecimateMinMax(int16_t* frames, int count) const;

  // ----- read-out and calibration services -----
  int32_t ValueToPixels(int32_t value) const;
  vz::PlanePoint PointToAmplitudePhase(QPoint point) const;
  bool IsCalibrationPageActive() const;
  bool DrawCalibrationMarker(int x, int y, QPainter* dc = nullptr);
  void ShowCalibrationMarker(bool xorMode, QPainter* dc = nullptr);
  // `found` (when given) tells whether the frames held a point of the
  // channel away from the centre (a pair of distinct points): otherwise the
  // peak points are those of an earlier search.
  vz::PlanePoint FindMaxPoint(const int16_t* frames, int count, int channel, bool* found = nullptr);
  vz::PlanePoint FindPeakToPeak(const int16_t* frames, int count, int channel, bool* found = nullptr);

  // ----- profile -----
  // Plane settings of all four planes from "UnwSysConfiguration" (used when
  // there is no display-settings sheet).
  static void ReadPlaneSettingsFromProfile(UnwDisplayConfig& record);
  // The display record: the display-settings sheet's, else the profile's.
  static UnwDisplayConfig DisplayRecord();
  static void ReadProfileIntList(const std::string& key, int32_t* values, int count, int32_t def);

  // ----- handlers -----
  void OnMouseMove(QPoint point);
  void OnLButtonDown(QPoint point);
  void OnLButtonUp();
  void OnSetFocus();
  void OnKillFocus();
  void OnSize(int sizeType);
  void OnClearWindow();
  void OnTogglePeakToPeak();
  void OnGainMode();
  void OnRotateMode();
  void OnCentreMode();
  // Command states of the toolbar (enabled, checked), by command id.
  bool IsCommandEnabled(int id) const;
  bool IsCommandChecked(int id) const;
  void UpdateToolbar();

  // ----- state -----
  CStatusLabel* m_pChannelLabel = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QWidget* m_pRebar = nullptr;
  CTempDlg m_TempDlg;
  int32_t m_nLastX[16];
  int32_t m_nLastY[16];
  int32_t m_bGainMode = 0;
  int32_t m_bCentreMode = 0;
  int32_t m_bRotateMode = 0;
  int32_t m_nPenLevel = 0;
  vz::PlanePoint m_ptPeak1[16];
  vz::PlanePoint m_ptPeak2[16];
  std::pair<int32_t, int32_t> m_nPeakFrames[16];
  int32_t m_bPeakToPeak = 0;
  int32_t m_bFocus = 0;
  int32_t m_bDrag = 0;
  vz::PlanePoint m_ptDragOrigin;
  QRect m_rcPending;
  int32_t m_bFirstPoint[16];
  int32_t m_nNumber = 0;
  int32_t m_bClearRequest = 1;
  int32_t m_nAnalysisCompression = 1;
  int32_t m_bNewData = 0;
  std::vector<int16_t> m_Buffer;  // vz::kCexBufferValues values
  int32_t m_nFrameCount = 0;
  int32_t m_nScale = 1;
  CDlgBar* m_pDlgBar = nullptr;
  int32_t m_nSpanFirst = 0;
  int32_t m_nSpanLast = 0;
  QPen m_ZonePen;
  QWidget* m_pStatusBar = nullptr;
  QLabel* m_pPanes[4] = {};

  // The canvas of the client area and the client widget.
  const QImage& Canvas() const { return m_Canvas; }
  QImage& Canvas() { return m_Canvas; }
  CCexClient* Client() const { return m_pClient; }
  QRect ClientRect() const;
  // The compression factor (the dialog bar's compression value).
  int CompressionFactor() const;
  void SetCompressionFactor(int value);
  // The scale the read-out and the drags use (plane's own while acquiring,
  // else that of the range selection).
  int InputScale() const;
  // The number of the current plane and the marker position (main frame's,
  // or kept here without one).
  static int CurrentPlane();
  static void SetCurrentPlane(int number);
  static QPoint MarkerPosition();
  static void SetMarkerPosition(QPoint p);
  // The normal rectangle the window keeps (Qt keeps none for sub-windows).
  QRect NormalRect() const { return m_rcNormal; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class CCexClient;
  bool CreateBars();
  bool CreateStatusBar();
  void LayoutBars();
  void EnsureCanvas();
  void OnDestroy();
  void ApplyToolMode(QPoint point);
  int ShownChannel(int mainChannelCount, int dataChannelCount, bool* additional) const;
  void DrawMarker(QPainter& dc, QPoint p);
  void TrackNormalRect();

  CCexClient* m_pClient = nullptr;
  QImage m_Canvas;
  vz::CanvasRefusal m_canvasRefusal;  // a canvas that could not be had
  QRect m_rcNormal;
  QPoint m_ptCurrent;  // current position of the drawing (the device context's)
  QRect m_rcDrawn;     // what a live pass drew, so that only that is shown again
  bool m_bLivePass = false;
  bool m_bDestroyed = false;
  bool m_bSizing = false;
  std::array<QAction*, 5> m_actions{};
};
