#pragma once
// CZazorUnwrapper: "Зазор", the gap measured on the additional channel as one
// bar between two scales and a line with the gap and the gain-correction
// factor; the newest frame while recording, the middle of the time sweep's
// span in analysis mode.
#include <QFont>
#include <QImage>
#include <QMdiSubWindow>
#include <QPen>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <vector>

#include "displays/ui/canvasimage.h"
#include "displays/unwdisplayconfig.h"

class CZazorUnwrapper;
class QPainter;

class CZazorClient : public QWidget {
  Q_OBJECT
 public:
  explicit CZazorClient(CZazorUnwrapper* owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CZazorUnwrapper* owner_;
};

class CZazorUnwrapper : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CZazorUnwrapper(QWidget* parent = nullptr);
  ~CZazorUnwrapper() override;

  void NotifyNewData();
  void ResetData();
  void NotifyStop() {}
  void RestoreState();
  void SaveState();
  // Redraw request (kinds 8 and 0): paints at once.
  void RedrawNow();

  void OnPaint();
  void DrawBackground(QPainter& dc, uint32_t back, int32_t minZazor);
  void DrawGapValues(QPainter& dc);
  void DrawAnalysis(QPainter& dc);

  const QImage& Canvas() const { return m_Canvas; }
  CZazorClient* Client() const { return m_pClient; }

  QRect m_rcRestore;
  int32_t m_bNewData = 0;
  int32_t m_bClear = 1;
  QPen m_pPenGridDot;
  QPen m_pPenBlack;
  std::vector<int16_t> m_samples;
  int32_t m_nBufferedFrames = 0;
  int32_t m_nBarLeft = 0;
  int32_t m_nBarTop = 0;
  int32_t m_nGapScale = 4;
  QFont m_fontBold;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class CZazorClient;
  void EnsureCanvas();
  // `live`: the canvas holds what the last live paint left (m_live), and
  // only what differs from it is drawn.
  void PaintBar(QPainter& dc, int v, double factor, const UnwDisplayConfig& cfg, int32_t minZazor,
                int32_t maxKorr, bool live = false);
  bool TakeSettings(UnwDisplayConfig& cfg) const;

  CZazorClient* m_pClient = nullptr;
  QImage m_Canvas;
  vz::CanvasRefusal m_canvasRefusal;  // a canvas that could not be had
  bool m_bSizing = false;
  // The bar and the value line as the last live paint left them on the
  // canvas; `valid` is cleared whenever anything else is drawn there.
  struct LiveGap {
    bool valid = false;
    int width = 0, height = 0, top = 0;
    uint32_t colour = 0, back = 0;
    QString text;
  };
  LiveGap m_live;
  bool m_bLivePaint = false;  // the last paint was a live one: only m_changed is new on the canvas
  QRegion m_changed;
};
