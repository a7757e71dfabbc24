#pragma once
// Ids of the display windows: the display dialog bar's templates and
// controls, the complex plane's toolbar, commands and status-bar panes.
// Header-only and Qt-free.

namespace vz::res {

// Dialog bar templates.
inline constexpr int IDD_DLGBAR_TIME = 134;     // time sweep and fragment (233 x 18 units)
inline constexpr int IDD_DLGBAR_CEX = 1416;     // complex plane (173 x 18 units)
inline constexpr int IDC_DLGBAR_ID = 134;       // control id the complex plane gives its bar

// Dialog bar controls.
inline constexpr int IDC_COMPRESSION_EDIT = 1006;
inline constexpr int IDC_COMPRESSION_SPIN = 1008;
inline constexpr int IDC_RANGE_COMBO = 1097;
inline constexpr int IDC_CHANNEL_LABEL = 1179;
inline constexpr int IDC_CHANNEL_COMBO = 1223;
inline constexpr int IDC_FRAGMENT_EDIT = 1228;
inline constexpr int IDC_FRAGMENT_SPIN = 1229;
inline constexpr int IDC_FRAGMENT_LABEL = 1230;
inline constexpr int IDC_CSCAN_CHECK = 1298;
inline constexpr int IDC_X_CHECK = 1300;
inline constexpr int IDC_Y_CHECK = 1301;
inline constexpr int IDC_COMPRESSION_LABEL = 1310;
inline constexpr int IDC_RANGE_LABEL = 1311;
inline constexpr int IDC_VOLT_LABEL = 1312;
inline constexpr int IDC_CSCAN_UNUSED = 1348;
inline constexpr int IDC_PULSES_CHECK = 1369;

// Complex-plane toolbar and its commands.
inline constexpr int IDR_CEX_TOOLBAR = 136;
inline constexpr int ID_CEX_CLEAR = 32795;
inline constexpr int ID_CEX_PEAK_TO_PEAK = 32796;
inline constexpr int ID_CEX_GAIN_MODE = 32797;
inline constexpr int ID_CEX_ROTATE_MODE = 32798;
inline constexpr int ID_CEX_CENTRE_MODE = 32799;

// Complex-plane status-bar panes.
inline constexpr int ID_CEX_PANE_AMPLITUDE = 13;
inline constexpr int ID_CEX_PANE_PHASE = 14;
inline constexpr int ID_CEX_PANE_X = 15;
inline constexpr int ID_CEX_PANE_Y = 16;
inline constexpr int ID_CEX_PANE_LABEL = 6;

}  // namespace vz::res
