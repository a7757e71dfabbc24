/*
 * Pins the rules that turn a command id and the frame's state into two flags, enabled and ticked.
 * The states start from three bases (analysis mode, control mode stopped, and acquiring), and a
 * row that needs a variation changes a copy of one through a small lambda. Further tests cover ids
 * that stay enabled and unticked in differing states, the list of frame command ids, and two
 * side-effect flags computed from the same kind of state. Each row carries its own state, so rows
 * can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/commandstate.h"
#include "resources/resource.h"

namespace {

using namespace vz::res;
using vz::CommandState;

// A few named states of the frame.
CommandState Analysis() {
  CommandState s;
  s.analysisMode = true;
  s.boardSetUp = true;  // the flag follows analysis mode
  return s;
}
// Leaves analysisMode at its default, which the rows treat as control mode: with this state Stop
// is enabled and ticked, and the analysis command is not ticked.
CommandState ControlStopped() {
  CommandState s;
  s.boardSetUp = true;
  return s;
}
// Builds on the stopped control state, so the board stays set up and analysis mode stays off; a
// change to that base reaches every acquiring row too.
CommandState Acquiring() {
  CommandState s = ControlStopped();
  s.acquiring = true;
  return s;
}
// The state comes in by value, so the change touches only this copy and the base states stay as
// they are. The parameter type also fixes what auto& means in the callers' lambdas: a
// CommandState&.
CommandState With(CommandState s, const std::function<void(CommandState&)>& change) {
  change(s);
  return s;
}

// The two expected flags are independent: Start while acquiring is disabled yet ticked (false,
// true), while Stop in the same state is enabled and unticked (true, false).
struct Row {
  const char* what;
  int id;
  CommandState state;
  bool enabled;
  bool checked;
};

// Most groups start from a state that enables the command and then switch one condition at a time.
// Start is enabled in Analysis(), and clearing boardSetUp, setting automatic or setting
// identWindowOpen is each enough to disable it.
TEST(CommandTable, StatesToEnabledAndTicked) {
  const std::vector<Row> rows = {
      // Exit and the always-enabled commands.
      {"exit", ID_APP_EXIT_VERLUN, Acquiring(), true, false},
      {"hardware settings while acquiring", ID_HARDWARE_SETTINGS, Acquiring(), true, false},
      {"program settings", ID_PROGRAM_SETTINGS, Analysis(), true, false},
      {"layout calibration", ID_LAYOUT_CALIBRATION, Acquiring(), true, false},
      {"about", ID_APP_ABOUT, Acquiring(), true, false},
      // Never enabled.
      {"save to database", ID_SAVE_TO_DATABASE, Analysis(), false, false},
      {"save to database stopped", ID_SAVE_TO_DATABASE, ControlStopped(), false, false},
      {"automatic: off", ID_AUTOMATIC_MODE, Analysis(), false, false},
      {"automatic: on and running", ID_AUTOMATIC_MODE,
       With(Acquiring(), [](auto& s) { s.automatic = true; }), false, true},
      {"automatic: on, not running", ID_AUTOMATIC_MODE,
       With(ControlStopped(), [](auto& s) { s.automatic = true; }), false, false},
      {"analysis: ticked in analysis", ID_ANALYSIS_MODE, Analysis(), false, true},
      {"analysis: control mode", ID_ANALYSIS_MODE, ControlStopped(), false, false},
      // Start and endless.
      {"start in analysis with board", ID_START, Analysis(), true, false},
      {"start without board", ID_START,
       With(Analysis(), [](auto& s) { s.boardSetUp = false; }), false, false},
      {"start while acquiring", ID_START, Acquiring(), false, true},
      {"start in automatic", ID_START,
       With(Analysis(), [](auto& s) { s.automatic = true; }), false, false},
      {"start with identification open", ID_START,
       With(Analysis(), [](auto& s) { s.identWindowOpen = true; }), false, false},
      {"endless in analysis", ID_ENDLESS_MODE, Analysis(), true, false},
      {"endless running endlessly", ID_ENDLESS_MODE,
       With(Acquiring(), [](auto& s) { s.endless = true; }), false, true},
      {"endless running plainly", ID_ENDLESS_MODE, Acquiring(), false, false},
      {"endless with identification open", ID_ENDLESS_MODE,
       With(Analysis(), [](auto& s) { s.identWindowOpen = true; }), false, false},
      // Stop.
      {"stop in analysis", ID_STOP, Analysis(), false, false},
      {"stop while acquiring", ID_STOP, Acquiring(), true, false},
      {"stop in control mode, stopped", ID_STOP, ControlStopped(), true, true},
      // Control mode command.
      {"control mode in analysis", ID_CONTROL_MODE, Analysis(), true, false},
      {"control mode while acquiring", ID_CONTROL_MODE, Acquiring(), false, true},
      {"control mode stopped", ID_CONTROL_MODE, ControlStopped(), true, true},
      // Windows.
      {"plane 1 closed", ID_COMPLEX_PLANE_1, Analysis(), true, false},
      {"plane 1 open", ID_COMPLEX_PLANE_1,
       With(Analysis(), [](auto& s) { s.complexPlaneOpen[1] = true; }), true, true},
      {"plane 2 without main channels", ID_COMPLEX_PLANE_2, Analysis(), false, false},
      {"plane 2 with a channel, open", ID_COMPLEX_PLANE_2, With(Analysis(), [](auto& s) {
         // One main channel is enough to enable plane 2, which is disabled in plain Analysis();
         // plane 1 is enabled there without any. The array is indexed by the plane's number, so
         // plane 2 reads element 2.
         s.mainChannelCount = 1;
         s.complexPlaneOpen[2] = true;
       }), true, true},
      {"plane 3 with channels", ID_COMPLEX_PLANE_3,
       With(Analysis(), [](auto& s) { s.mainChannelCount = 4; }), true, false},
      {"plane 4 open without channels", ID_COMPLEX_PLANE_4,
       With(Analysis(), [](auto& s) { s.complexPlaneOpen[4] = true; }), false, true},
      {"plane 4 does not read plane 1", ID_COMPLEX_PLANE_4, With(Analysis(), [](auto& s) {
         // Two channels enable plane 4, so the count is not measured against the plane's number.
         // Only plane 1 is open, and plane 4 must stay unticked.
         s.mainChannelCount = 2;
         s.complexPlaneOpen[1] = true;
       }), true, false},
      {"time sweep open", ID_TIME_SWEEP,
       With(Analysis(), [](auto& s) { s.timeSweepOpen = true; }), true, true},
      {"fragment open", ID_FRAGMENT,
       With(Acquiring(), [](auto& s) { s.fragmentOpen = true; }), true, true},
      {"bar chart open", ID_BAR_CHART,
       With(Analysis(), [](auto& s) { s.barChartOpen = true; }), true, true},
      {"gap without additional channel", ID_GAP, Analysis(), false, false},
      {"gap with additional channel, open", ID_GAP, With(Analysis(), [](auto& s) {
         // dopChan enables the command and gapOpen ticks it; the row before has neither and
         // expects both results false.
         s.dopChan = true;
         s.gapOpen = true;
       }), true, true},
      // Layouts without a menu item.
      {"layout four planes stopped", ID_LAYOUT_FOUR_PLANES, Analysis(), true, false},
      {"layout four planes acquiring", ID_LAYOUT_FOUR_PLANES, Acquiring(), false, false},
      {"layout 32819 acquiring", ID_LAYOUT_SWEEP_FRAGMENT_PLANE, Acquiring(), false, false},
      {"layout 32833 acquiring", ID_LAYOUT_SWEEP_PLANE_SETTINGS, Acquiring(), false, false},
      {"layout 32825 stopped", ID_LAYOUT_TWO_PLANES_AND_SETTINGS, ControlStopped(), true, false},
      // Fit to window.
      {"fit without time sweep", ID_FIT_TO_WINDOW, Analysis(), false, false},
      {"fit with time sweep in analysis", ID_FIT_TO_WINDOW,
       With(Analysis(), [](auto& s) { s.timeSweepOpen = true; }), true, false},
      {"fit mode on, control mode", ID_FIT_TO_WINDOW, With(Acquiring(), [](auto& s) {
         // The open sweep would enable the command in analysis mode, as the previous row shows.
         // Here acquisition in control mode disables it, while fitMode still ticks it.
         s.timeSweepOpen = true;
         s.fitMode = true;
       }), false, true},
      // Number edits.
      {"tube edit", IDC_TUBE_NUMBER, Analysis(), true, false},
      {"tube edit, identification open", IDC_TUBE_NUMBER,
       With(Analysis(), [](auto& s) { s.identWindowOpen = true; }), false, false},
      {"tube edit, packet numbering", IDC_TUBE_NUMBER,
       With(Analysis(), [](auto& s) { s.packetNumbering = true; }), false, false},
      {"control edit, packet numbering", IDC_CONTROL_NUMBER,
       With(Acquiring(), [](auto& s) { s.packetNumbering = true; }), false, false},
      {"control edit while acquiring", IDC_CONTROL_NUMBER, Acquiring(), true, false},
      // Files.
      {"open stopped", ID_FILE_OPEN, Analysis(), true, false},
      {"open acquiring", ID_FILE_OPEN, Acquiring(), false, false},
      {"save without temporary file", ID_FILE_SAVE, Analysis(), false, false},
      {"save with temporary file", ID_FILE_SAVE,
       With(Analysis(), [](auto& s) { s.tempFileExists = true; }), true, false},
      {"save while preparing protocol", ID_FILE_SAVE, With(Analysis(), [](auto& s) {
         // The temporary file alone enables saving in the row above, so the false expected here
         // comes from preparingProtocol overriding it.
         s.tempFileExists = true;
         s.preparingProtocol = true;
       }), false, false},
      {"save while acquiring", ID_FILE_SAVE,
       With(Acquiring(), [](auto& s) { s.tempFileExists = true; }), false, false},
      {"protocol in analysis", ID_FILE_PRINT, Analysis(), true, false},
      {"protocol being prepared", ID_FILE_PRINT,
       With(Analysis(), [](auto& s) { s.preparingProtocol = true; }), false, false},
      {"protocol in control mode", ID_FILE_PRINT, ControlStopped(), false, false},
      // Tube pane.
      {"tube pane in analysis", ID_INDICATOR_TUBE, Analysis(), false, false},
      {"tube pane acquiring, tube present", ID_INDICATOR_TUBE,
       With(Acquiring(), [](auto& s) { s.tubePresent = true; }), true, false},
      {"tube pane acquiring, no tube", ID_INDICATOR_TUBE, Acquiring(), false, false},
      // Loading a settings file: administrators only, in every mode.
      {"settings load, operator", ID_LOAD_SETTINGS, Analysis(), false, false},
      {"settings load, administrator", ID_LOAD_SETTINGS,
       With(Analysis(), [](auto& s) { s.administrator = true; }), true, false},
      {"settings load, administrator acquiring", ID_LOAD_SETTINGS,
       With(Acquiring(), [](auto& s) { s.administrator = true; }), true, false},
      {"settings save, operator", ID_SAVE_SETTINGS, Analysis(), true, false},
  };
  // Expectations rather than assertions are used, so one wrong row does not hide the ones after
  // it.
  for (const Row& row : rows) {
    const vz::CommandUi ui = vz::EvaluateCommand(row.id, row.state);
    // Several rows share one command id, so the message needs the row's text as well as the number
    // to point at the failing state.
    EXPECT_EQ(ui.enabled, row.enabled) << row.what << " (command " << row.id << ")";
    EXPECT_EQ(ui.checked, row.checked) << row.what << " (command " << row.id << ")";
  }
}

TEST(CommandTable, CommandsWithoutRuleAreEnabledInEveryState) {
  // These ids must not depend on the state. One that gains a condition has to leave this list and
  // get rows in the table above, as ID_LOAD_SETTINGS has for the administrator flag.
  const int free[] = {ID_APP_EXIT_VERLUN, ID_LAYOUT_CALIBRATION, ID_LAYOUT_CONTROL,
                      IDC_MAIN_DIAPAZON, ID_HARDWARE_SETTINGS, ID_CONTROL_INFORMATION,
                      ID_SAVE_SETTINGS, ID_CLEAR_ALL_WINDOWS,
                      ID_PROGRAM_SETTINGS, ID_DISPLAY_SETTINGS, ID_LOAD_LAYOUT, ID_SAVE_LAYOUT,
                      ID_CENTRE, IDC_DIAPAZON_LABEL, IDC_CONTROL_NUMBER_LABEL,
                      IDC_TUBE_NUMBER_LABEL, ID_APP_ABOUT, ID_WINDOW_CASCADE, ID_FILE_NEW,
                      ID_INDICATOR_UNUSED_102, ID_INDICATOR_UNUSED_104};
  const CommandState states[] = {
      Analysis(), ControlStopped(), Acquiring(),
      With(Acquiring(), [](auto& s) {
        // On top of acquiring, this sets the flags that disable other commands in the table:
        // automatic for Start, identWindowOpen for the tube edit, preparingProtocol for saving and
        // packetNumbering for both number edits.
        s.automatic = true;
        s.identWindowOpen = true;
        s.preparingProtocol = true;
        s.packetNumbering = true;
      })};
  // Runs 21 ids against 4 states, 84 pairs in all; a failure prints the id but not the state.
  for (int id : free)
    for (const CommandState& s : states) {
      EXPECT_TRUE(vz::EvaluateCommand(id, s).enabled) << id;
      EXPECT_FALSE(vz::EvaluateCommand(id, s).checked) << id;
    }
}

TEST(CommandTable, EveryIdOnceAndEveryRuleCovered) {
  const std::vector<int>& ids = vz::FrameCommandIds();
  // The set drops repeated ids, so its size equals the list's only when no id is listed twice.
  const std::set<int> unique(ids.begin(), ids.end());
  EXPECT_EQ(unique.size(), ids.size());
  // The set built above serves for the lookup. Further ids in the list do not fail the test, but
  // removing one of these does.
  for (int id : {ID_START, ID_STOP, ID_AUTOMATIC_MODE, ID_ENDLESS_MODE, ID_GAP, ID_BAR_CHART,
                 ID_FILE_PRINT, ID_FILE_SAVE, ID_FILE_OPEN, IDC_TUBE_NUMBER, IDC_CONTROL_NUMBER,
                 ID_INDICATOR_TUBE, ID_SAVE_TO_DATABASE, ID_CONTROL_MODE, ID_ANALYSIS_MODE,
                 ID_LAYOUT_TIME_SWEEP, ID_LAYOUT_PLANE_AND_SETTINGS, ID_COMPLEX_PLANE_3})
    EXPECT_TRUE(unique.count(id)) << id;
}

TEST(CommandTable, UpdateRuleSideEffects) {
  struct Case {
    const char* what;
    CommandState state;
    // Given in member order: the first flag answers a restart request while automatic is off, the
    // second an open protocol window outside analysis mode. Empty braces mean neither.
    vz::CommandSideEffects expected;
  };
  const Case cases[] = {
      {"nothing pending", Analysis(), {}},
      {"restart request, automatic off",
       With(Analysis(), [](auto& s) { s.autoRestartRequest = true; }), {true, false}},
      {"restart request while automatic", With(Analysis(), [](auto& s) {
         // The request is pending as in the case before, but automatic being on holds the first
         // flag back.
         s.autoRestartRequest = true;
         s.automatic = true;
       }), {false, false}},
      {"protocol window in analysis",
       With(Analysis(), [](auto& s) { s.protocolWindowOpen = true; }), {false, false}},
      {"protocol window after leaving analysis",
       With(Acquiring(), [](auto& s) { s.protocolWindowOpen = true; }), {false, true}},
      {"no protocol window in control mode", Acquiring(), {false, false}},
  };
  // The whole result is compared at once, so a case also fails when the flag it is not about gets
  // raised.
  for (const Case& c : cases) EXPECT_EQ(vz::EvaluateSideEffects(c.state), c.expected) << c.what;
}

}  // namespace
