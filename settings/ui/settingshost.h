#pragma once
// What the settings pages ask of the main frame: its modes, the settings
// frame it keeps, the data of the recording and of the live acquisition,
// the progress window, and what they need of the display windows (the
// active complex plane and its calibration marker, the time sweep's marker
// and span, the clear requests and redraws, the alarm window, the colour
// scheme of the C-scan). The main frame implements it by calling its
// members and windows; CSettingsPage::MainFrame() finds it.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>
#include <utility>

class CAcquisition;
class CSysPropertyFrame;
class QWidget;
struct SysConfiguration;

namespace vz {

struct Rect;

class SettingsHost {
 public:
  // ----- the frame -----
  virtual bool InAnalysisMode() const = 0;
  virtual bool IsAcquiring() const = 0;
  // The settings frame hosting the program-settings sheet (null before it is made).
  virtual CSysPropertyFrame* SettingsFrame() const = 0;
  // The acquisition object (null without one).
  virtual CAcquisition* AcquisitionObject() const = 0;
  // The channel count of a kind of the current layout, as the displays count it.
  virtual int DisplayChannelCount(int kind) const = 0;
  // The scale of the range index the frame keeps.
  virtual int CurrentRangeScale() const = 0;
  // Places a window at a stored rectangle brought within the area that
  // holds the windows, never smaller than `least`, as the display windows
  // are placed.
  virtual void PlaceAtStoredRect(QWidget& window, const Rect& stored, QSize least) = 0;
  // In analysis mode the recording decimated and filtered again.
  virtual void DecimateAndFilterAgain() = 0;

  // ----- the processed data -----
  // X and Y of a data channel in the newest frame of the latest block.
  virtual QPoint ChannelPoint(int channel) const = 0;
  virtual int CorrectGap(int value) const = 0;
  // A raw sample turned by the configuration as the processing turns it.
  virtual QPoint RotatedChannel(int x, int y, int channel, const SysConfiguration& configuration) const = 0;

  // ----- the progress window -----
  virtual void ShowProgress(const std::string& caption, int range, int position) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual void EndProgress() = 0;

  // ----- the display windows -----
  // Clears every display window (the frame's command).
  virtual void ClearAllDisplays() = 0;
  // Redraws the open windows of a kind (as the frame's redraw of the displays).
  virtual void RedrawDisplays(int kind, int reset) = 0;
  // Clear requests: complex plane n (1..4), the time sweep, the fragment.
  virtual void RequestPlaneClear(int number) = 0;
  virtual void RequestTimeSweepClear() = 0;
  virtual void RequestFragmentClear() = 0;
  // The per-trace alarm levels of the time sweep and the fragment go to 0.
  virtual void ResetTraceAlarmLevels() = 0;
  // The alarm window is hidden when it is shown.
  virtual void HideAlarmWindow() = 0;
  // The frame of the recording under the time sweep's marker (0 without a sweep).
  virtual int64_t SweepMarkerFrame() const = 0;
  // Raw frames (first, last) of the span the time sweep's marker shows.
  virtual std::pair<int32_t, int32_t> MarkedSpan() const = 0;
  // The C-scan's colour scheme from the two Y thresholds; false with the
  // reason in `error` when it cannot be written.
  virtual bool WriteThresholdScheme(int32_t threshold1, int32_t threshold2, std::string& error) = 0;

  // ----- the active complex plane, for the calibration -----
  // The plane last restored or focused (1..4; other values: none) and
  // whether it is open.
  virtual int ActivePlaneNumber() const = 0;
  virtual bool ActivePlaneOpen() const = 0;
  // The main channel the display settings give plane index 0..3.
  virtual int PlaneMainChannel(int planeIndex) const = 0;
  // The calibration marker (client pixels of the plane).
  virtual QPoint CalibrationMarker() const = 0;
  virtual void ShowActivePlaneMarker(bool xorMode) = 0;
  virtual void DrawActivePlaneMarker(int x, int y) = 0;
  virtual QRect ActivePlaneClientRect() const = 0;
  // Client pixel of complex plane n -> plane counts.
  virtual QPoint PlaneCounts(QPoint point, int number) const = 0;
  virtual int DecimateForActivePlane(int16_t* frames, int count) const = 0;
  // The compression the active plane thins with (two frames of each 2c).
  virtual int ActivePlaneCompression() const = 0;
  virtual int32_t ActivePlaneValueToPixels(int32_t value) const = 0;
  // The search of the active plane over a span of frames: its result and
  // the one or two peaks it found for the channel; `found` false when the
  // frames held no point of the channel away from the centre (no two
  // distinct points), the peaks then being those of an earlier search.
  struct PlaneSearch {
    QPoint result, peak1, peak2;
    bool found = false;
  };
  virtual PlaneSearch ActivePlanePeakToPeak(const int16_t* frames, int count, int channel) = 0;
  virtual PlaneSearch ActivePlaneMaxPoint(const int16_t* frames, int count, int channel) = 0;

 protected:
  ~SettingsHost() = default;
};

}  // namespace vz
