#pragma once
// The main frame's handling of the bar chart and the gap window: opening
// and closing them (commands 203 and 204, start-up, layouts) in one place.
class CMainFrame;
class CColumnUnwrapper;
class CZazorUnwrapper;

namespace vz {

// Opens the window when it is not open (placed from its section, reset when
// acquisition runs) and returns it; `created` tells whether it was made now.
// It is shown with `showState` (0 hidden, 2 minimised, 3 maximised, else
// normal) when `showState` is not negative.
CColumnUnwrapper* OpenBarChart(CMainFrame& frame, int showState, bool* created = nullptr);
CZazorUnwrapper* OpenGapWindow(CMainFrame& frame, int showState, bool* created = nullptr);
void CloseBarChart(CMainFrame& frame);
void CloseGapWindow(CMainFrame& frame);
// Commands 203 and 204: open or close.
void ToggleBarChart(CMainFrame& frame);
void ToggleGapWindow(CMainFrame& frame);
// Start-up: reopens the windows whose "…UwOpened" value is set.
void RestoreBarWindows(CMainFrame& frame);

}  // namespace vz
