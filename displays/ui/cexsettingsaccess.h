/*
 * Implements the settings interface that the complex planes use, so that they need to know nothing
 * of the sheet or its pages. The object keeps only a pointer to the frame and asks it for the
 * sheet on every call, so it keeps working while the sheet is absent.
 */
#pragma once
// The complex plane's access to the program-settings sheet of the main
// frame's settings frame (calibration, centring and additional-channel pages).
#include "displays/ui/displayhost.h"

class CSystemConfigDlg;
class CSysPropertyFrame;

namespace vz {

class SystemSheetCexAccess : public CexSettingsAccess {
 public:
  explicit SystemSheetCexAccess(CSysPropertyFrame* frame) : frame_(frame) {}
  // Null when there is no frame or the frame has no sheet; test the result at each use.
  CSystemConfigDlg* Sheet() const;

  bool CalibrationPageShown() const override;
  int CalibrationMethod() const override;
  int CalibrationChannel() const override;
  bool MarkerSwitch() const override;
  bool CalibrationInitialised() const override;
  void SetMarkerReference(int32_t amplitude, int32_t phase) override;
  void UpdateCalibrationPage(int channel, int method) override;
  void UpdateMethodControls() override;
  void ResetCalibration() override;
  int32_t Gain(int channel) const override;
  void SetGain(int channel, int32_t gain) override;
  int32_t PhaseShift(int channel) const override;
  void SetPhaseShift(int channel, int32_t shift) override;
  bool CentringInitialised() const override;
  int CentringChannel() const override;
  void GetCentre(int channel, int32_t& x, int32_t& y) const override;
  void SetCentre(int channel, int32_t x, int32_t y) override;
  void SelectCentringChannel(int channel) override;
  bool DopChanInitialised() const override;
  void GetDopCentre(int32_t& x, int32_t& y) const override;
  void SetDopCentre(int32_t x, int32_t y) override;
  int32_t DopGain() const override;
  void SetDopGain(int32_t gain) override;
  int32_t DopShift() const override;
  void SetDopShift(int32_t shift) override;
  void UpdateDopDerivedValues() override;
  void ApplySettings() override;
  void GraduationSetPhase(int32_t phase) override;

 private:
  // Not owned. It may be null, but nothing here clears it, so the frame must outlive this object.
  CSysPropertyFrame* frame_;
};

}  // namespace vz
