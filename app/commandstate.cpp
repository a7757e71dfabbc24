/*
 * Decides from a snapshot of the program's state which commands are enabled and ticked, and which
 * follow-up actions are due. The functions only read the snapshot and return results, so the
 * caller has to supply current state and apply the outcome. FrameCommandIds supplies the ids to go
 * through; those without a case of their own stay enabled and unticked.
 */
#include "app/commandstate.h"

#include "resources/resource.h"

namespace vz {

using namespace vz::res;

namespace {

// Start and endless recording share one rule.
bool CanStart(const CommandState& s) {
  // A running acquisition blocks a new one, and so do a board not set up, automatic operation and
  // an open identification window.
  return !s.acquiring && s.boardSetUp && !s.automatic && !s.identWindowOpen;
}

}  // namespace

CommandUi EvaluateCommand(int id, const CommandState& s) {
  CommandUi ui;  // no rule: enabled, no tick
  switch (id) {
    case ID_AUTOMATIC_MODE:
      // Never enabled here; the tick merely shows that automatic acquisition is running.
      ui.enabled = false;
      ui.checked = s.automatic && s.acquiring;
      break;
    case ID_ENDLESS_MODE:
      ui.enabled = CanStart(s);
      // During an endless recording this command and ID_START are both ticked, as ID_START looks
      // at `acquiring` alone.
      ui.checked = s.acquiring && s.endless;
      break;
    case ID_BAR_CHART:
      ui.checked = s.barChartOpen;
      break;
    case ID_GAP:
      ui.enabled = s.dopChan;
      ui.checked = s.gapOpen;
      break;
    case ID_SAVE_TO_DATABASE:
      ui.enabled = false;
      break;
    case ID_ANALYSIS_MODE:
      ui.enabled = false;
      ui.checked = s.analysisMode;
      break;
    case ID_START:
      ui.enabled = CanStart(s);
      ui.checked = s.acquiring;
      break;
    case ID_STOP:
      ui.enabled = !s.analysisMode;
      // Ticked only when idle outside analysis mode, so it is never ticked together with ID_START;
      // idle in analysis mode, neither is.
      ui.checked = !s.acquiring && !s.analysisMode;
      break;
    case ID_COMPLEX_PLANE_1:
      // The planes are indexed from 1 to match the command names, so the array needs at least five
      // elements. Plane 1 has no channel condition, unlike the other three.
      ui.checked = s.complexPlaneOpen[1];
      break;
    case ID_COMPLEX_PLANE_2:
      ui.enabled = s.mainChannelCount >= 1;
      ui.checked = s.complexPlaneOpen[2];
      break;
    case ID_COMPLEX_PLANE_3:
      ui.enabled = s.mainChannelCount >= 1;
      ui.checked = s.complexPlaneOpen[3];
      break;
    case ID_COMPLEX_PLANE_4:
      ui.enabled = s.mainChannelCount >= 1;
      ui.checked = s.complexPlaneOpen[4];
      break;
    case ID_TIME_SWEEP:
      ui.checked = s.timeSweepOpen;
      break;
    case ID_FRAGMENT:
      ui.checked = s.fragmentOpen;
      break;
    case ID_LAYOUT_SWEEP_FRAGMENT_PLANE:
    case ID_LAYOUT_TWO_PLANES_AND_SETTINGS:
    case ID_LAYOUT_PLANE_AND_SETTINGS:
    case ID_LAYOUT_TIME_SWEEP:
    case ID_LAYOUT_FOUR_PLANES:
    case ID_LAYOUT_SWEEP_PLANE_SETTINGS:
      ui.enabled = !s.acquiring;
      break;
    case ID_FIT_TO_WINDOW:
      // Only the enabling depends on the mode and the window; the tick follows `fitMode` even
      // while the command is disabled.
      ui.enabled = s.analysisMode && s.timeSweepOpen;
      ui.checked = s.fitMode;
      break;
    case ID_CONTROL_MODE:
      ui.enabled = !s.acquiring;
      ui.checked = !s.analysisMode;
      break;
    case IDC_TUBE_NUMBER:
    case IDC_CONTROL_NUMBER:
      ui.enabled = !s.identWindowOpen && !s.packetNumbering;
      break;
    case ID_FILE_OPEN:
      ui.enabled = !s.acquiring;
      break;
    case ID_FILE_SAVE:
      // Saving needs an existing temporary file, and is held back during acquisition and while a
      // protocol is being prepared.
      ui.enabled = !s.acquiring && s.tempFileExists && !s.preparingProtocol;
      break;
    case ID_FILE_PRINT:
      ui.enabled = s.analysisMode && !s.preparingProtocol;
      break;
    case ID_INDICATOR_TUBE:
      ui.enabled = !s.analysisMode && s.tubePresent;
      break;
    case ID_LOAD_SETTINGS:
      // Loading a settings file changes the settings: administrators only.
      ui.enabled = s.administrator;
      break;
    default:
      // 130, 212, 213, 1097, 32780, 32781, 32784, 32804, 32806, 32809,
      // 32829, 32830, 32832, the labels, 57600, 57650, 57664, 57680, 57681,
      // 102 and 104: enabled, nothing ticked.
      break;
  }
  return ui;
}

// Kept apart from EvaluateCommand because these results belong to the state as a whole, not to a
// command id. Both may be set at once.
CommandSideEffects EvaluateSideEffects(const CommandState& s) {
  CommandSideEffects fx;
  fx.restartAutomatic = !s.automatic && s.autoRestartRequest;
  fx.closeProtocolWindow = !s.analysisMode && s.protocolWindowOpen;
  return fx;
}

// The list is built on the first call and shared afterwards, so the returned reference stays
// valid. A command added to the switch above must be added here as well if it is to be reached
// through this list.
const std::vector<int>& FrameCommandIds() {
  static const std::vector<int> ids = {
      ID_APP_EXIT_VERLUN, ID_AUTOMATIC_MODE, ID_ENDLESS_MODE, ID_BAR_CHART, ID_GAP,
      ID_LAYOUT_CALIBRATION, ID_LAYOUT_CONTROL, ID_SAVE_TO_DATABASE, IDC_MAIN_DIAPAZON,
      ID_ANALYSIS_MODE, ID_START, ID_STOP, ID_HARDWARE_SETTINGS, ID_CONTROL_INFORMATION,
      ID_LOAD_SETTINGS, ID_SAVE_SETTINGS, ID_COMPLEX_PLANE_1, ID_COMPLEX_PLANE_2,
      ID_COMPLEX_PLANE_3, ID_COMPLEX_PLANE_4, ID_TIME_SWEEP, ID_FRAGMENT,
      ID_CLEAR_ALL_WINDOWS, ID_PROGRAM_SETTINGS, ID_DISPLAY_SETTINGS,
      ID_LAYOUT_SWEEP_FRAGMENT_PLANE, ID_LAYOUT_TWO_PLANES_AND_SETTINGS,
      ID_LAYOUT_PLANE_AND_SETTINGS, ID_LAYOUT_TIME_SWEEP, ID_LAYOUT_FOUR_PLANES,
      ID_LAYOUT_SWEEP_PLANE_SETTINGS, ID_LOAD_LAYOUT, ID_SAVE_LAYOUT, ID_CENTRE,
      ID_FIT_TO_WINDOW, ID_CONTROL_MODE, IDC_TUBE_NUMBER, IDC_CONTROL_NUMBER,
      IDC_DIAPAZON_LABEL, IDC_CONTROL_NUMBER_LABEL, IDC_TUBE_NUMBER_LABEL, ID_FILE_NEW,
      ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_PRINT, ID_WINDOW_CASCADE, ID_APP_ABOUT,
      ID_NEXT_PANE, ID_PREV_PANE, ID_INDICATOR_TUBE, ID_INDICATOR_UNUSED_102,
      ID_INDICATOR_UNUSED_104};
  return ids;
}

}  // namespace vz
