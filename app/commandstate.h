#pragma once
// The main frame's command table: for each command id, when it is enabled
// and when it shows a tick, as a function of the frame's state. Qt-free; the
// frame takes a CommandState snapshot and applies the results to its menus,
// toolbar and edits whenever its state changes and before a menu shows.
#include <vector>

namespace vz {

struct CommandState {
  bool analysisMode = false;        // analysis-mode flag
  bool acquiring = false;           // acquisition running
  bool boardSetUp = false;          // board-set-up flag, first copy
  bool automatic = false;           // automatic operation
  bool endless = false;             // endless recording
  bool autoRestartRequest = false;  // automatic-restart request byte is 1
  bool identWindowOpen = false;     // identification window exists
  bool protocolWindowOpen = false;  // protocol preparation window exists
  bool preparingProtocol = false;   // not-preparing-protocol byte is 0
  bool tempFileExists = false;      // the acquisition object holds a temporary-file object
  bool fitMode = false;
  bool tubePresent = false;         // tube-present flag
  bool packetNumbering = false;     // planning sheet's numbering mode is 1
  bool dopChan = false;             // the board record has DopChan set
  int mainChannelCount = 0;         // main channels of the current layout
  bool complexPlaneOpen[5] = {};    // used as 1..4
  bool timeSweepOpen = false;
  bool fragmentOpen = false;
  bool gapOpen = false;
  bool barChartOpen = false;
  bool administrator = false;       // the user's rights: loading settings files
};

struct CommandUi {
  bool enabled = true;
  bool checked = false;
  bool operator==(const CommandUi&) const = default;
};

// The update rule of one command; a command without a rule is enabled and
// unticked.
CommandUi EvaluateCommand(int id, const CommandState& state);

// Every command id of the frame's table (menu items, toolbar buttons, keys,
// commands without a UI element, the toolbar controls and the tube pane).
const std::vector<int>& FrameCommandIds();

// Side effects that belong to the update rules and that the frame carries
// out after applying the table.
struct CommandSideEffects {
  // 131: automatic flag clear and the restart request set: clear the
  // request, close the identification window, run automatic mode.
  bool restartAutomatic = false;
  // 57607 outside analysis mode: close and forget a protocol window.
  bool closeProtocolWindow = false;
  bool operator==(const CommandSideEffects&) const = default;
};
CommandSideEffects EvaluateSideEffects(const CommandState& state);

}  // namespace vz
