/*
 * Reads and writes the members of the settings sheet's pages directly, so a drag on a complex
 * plane and the open sheet work on the same values. The sheet is looked up on each call; without
 * it, readers return fixed fallbacks and writers do nothing. Setting a value only changes the
 * page's data, so the caller has to refresh the page and apply the settings with separate calls.
 */
#include "displays/ui/cexsettingsaccess.h"

#include "settings/sysconfiguration.h"
#include "settings/ui/centredlg.h"
#include "settings/ui/dopchandlg.h"
#include "settings/ui/graduirovkadlg.h"
#include "settings/ui/kalibrovkadlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

namespace vz {

namespace {
// The tables are indexed directly, so a channel number is checked here before it is used as an
// index.
bool ValidChannel(int c) { return c >= 0 && c < kCalibrationEntries; }
bool ValidCentre(int c) { return c >= 0 && c < 17; }
}  // namespace

CSystemConfigDlg* SystemSheetCexAccess::Sheet() const { return frame_ ? frame_->Sheet() : nullptr; }

bool SystemSheetCexAccess::CalibrationPageShown() const {
  CSystemConfigDlg* s = Sheet();
  // The page can still be the active one in a hidden sheet, so both the frame and the sheet must
  // be visible as well.
  return s && frame_->isVisible() && s->isVisible() && s->ActivePage() == &s->m_KalibrovkaDlg;
}

// The fallback is -1 because 0 is a real method, the one the plane tests for.
int SystemSheetCexAccess::CalibrationMethod() const { return Sheet() ? Sheet()->m_KalibrovkaDlg.method : -1; }
int SystemSheetCexAccess::CalibrationChannel() const { return Sheet() ? Sheet()->m_KalibrovkaDlg.channelIndex : 0; }
bool SystemSheetCexAccess::MarkerSwitch() const { return Sheet() && Sheet()->m_KalibrovkaDlg.showMarker; }
bool SystemSheetCexAccess::CalibrationInitialised() const { return Sheet() && Sheet()->m_KalibrovkaDlg.windowFlag; }

void SystemSheetCexAccess::SetMarkerReference(int32_t amplitude, int32_t phase) {
  if (CSystemConfigDlg* s = Sheet()) {
    // The marker's reference is kept in entry 0, whichever channel the page shows.
    s->m_KalibrovkaDlg.tables[0][0].amp = amplitude;
    s->m_KalibrovkaDlg.tables[0][0].phase = phase;
  }
}

void SystemSheetCexAccess::UpdateCalibrationPage(int channel, int method) {
  if (CSystemConfigDlg* s = Sheet()) s->m_KalibrovkaDlg.UpdatePage(channel, method);
}

void SystemSheetCexAccess::UpdateMethodControls() {
  if (CSystemConfigDlg* s = Sheet()) s->m_KalibrovkaDlg.UpdateMethodControls();
}
void SystemSheetCexAccess::ResetCalibration() {
  if (CSystemConfigDlg* s = Sheet()) s->m_KalibrovkaDlg.OnReset();
}

int32_t SystemSheetCexAccess::Gain(int c) const {
  // A missing sheet and a channel out of range give the same fallback, 1000, which DopGain uses
  // too.
  return Sheet() && ValidChannel(c) ? Sheet()->m_KalibrovkaDlg.tables[0][c].koef : 1000;
}
void SystemSheetCexAccess::SetGain(int c, int32_t gain) {
  if (Sheet() && ValidChannel(c)) Sheet()->m_KalibrovkaDlg.tables[0][c].koef = gain;
}
int32_t SystemSheetCexAccess::PhaseShift(int c) const {
  return Sheet() && ValidChannel(c) ? Sheet()->m_KalibrovkaDlg.tables[0][c].sdvig : 0;
}
void SystemSheetCexAccess::SetPhaseShift(int c, int32_t shift) {
  if (Sheet() && ValidChannel(c)) Sheet()->m_KalibrovkaDlg.tables[0][c].sdvig = shift;
}

bool SystemSheetCexAccess::CentringInitialised() const { return Sheet() && Sheet()->m_CentreDlg.windowFlag; }
// -1 equals no channel number, so a comparison with the dragged channel fails when there is no
// sheet.
int SystemSheetCexAccess::CentringChannel() const { return Sheet() ? Sheet()->m_CentreDlg.selectedChannel : -1; }
void SystemSheetCexAccess::GetCentre(int c, int32_t& x, int32_t& y) const {
  // Both outputs are set first, so they are defined even for a channel out of range.
  x = y = 0;
  if (Sheet() && ValidCentre(c)) {
    x = Sheet()->m_CentreDlg.centre[c].x;
    y = Sheet()->m_CentreDlg.centre[c].y;
  }
}
void SystemSheetCexAccess::SetCentre(int c, int32_t x, int32_t y) {
  if (Sheet() && ValidCentre(c)) Sheet()->m_CentreDlg.centre[c] = CfgPoint{x, y};
}
void SystemSheetCexAccess::SelectCentringChannel(int c) {
  if (CSystemConfigDlg* s = Sheet()) s->m_CentreDlg.SelectChannel(c);
}

bool SystemSheetCexAccess::DopChanInitialised() const { return Sheet() && Sheet()->m_DopChanDlg.windowFlag; }
void SystemSheetCexAccess::GetDopCentre(int32_t& x, int32_t& y) const {
  x = Sheet() ? Sheet()->m_DopChanDlg.rec.DopCentreX : 0;
  y = Sheet() ? Sheet()->m_DopChanDlg.rec.DopCentreY : 0;
}
void SystemSheetCexAccess::SetDopCentre(int32_t x, int32_t y) {
  if (CSystemConfigDlg* s = Sheet()) {
    s->m_DopChanDlg.rec.DopCentreX = x;
    s->m_DopChanDlg.rec.DopCentreY = y;
  }
}
int32_t SystemSheetCexAccess::DopGain() const { return Sheet() ? Sheet()->m_DopChanDlg.rec.DopKoef : 1000; }
void SystemSheetCexAccess::SetDopGain(int32_t gain) {
  if (CSystemConfigDlg* s = Sheet()) s->m_DopChanDlg.rec.DopKoef = gain;
}
int32_t SystemSheetCexAccess::DopShift() const { return Sheet() ? Sheet()->m_DopChanDlg.rec.DopSdvig : 0; }
void SystemSheetCexAccess::SetDopShift(int32_t shift) {
  if (CSystemConfigDlg* s = Sheet()) s->m_DopChanDlg.rec.DopSdvig = shift;
}
void SystemSheetCexAccess::UpdateDopDerivedValues() {
  if (CSystemConfigDlg* s = Sheet()) s->m_DopChanDlg.UpdateDerivedValues();
}

void SystemSheetCexAccess::ApplySettings() {
  // Applying is the frame's work, so this checks the frame and not the sheet.
  if (frame_) frame_->ApplySettings();
}

void SystemSheetCexAccess::GraduationSetPhase(int32_t phase) {
  if (CSystemConfigDlg* s = Sheet()) s->m_GraduirovkaDlg.SetPhase(phase);
}

}  // namespace vz
