#pragma once
// Command ids of the main frame and the ids of its resources (menu, toolbar,
// status-bar panes, toolbar controls). Header-only and Qt-free, so that code
// and tests can speak of "command 32776".

namespace vz::res {

// Resources of the main frame.
inline constexpr int IDR_MAINFRAME = 128;          // menu, accelerators, frame, command-manager toolbar
inline constexpr int IDR_TIMEUNWTYPE = 130;        // document template of the time sweep
inline constexpr int IDR_MAINTOOLBAR = 221;        // toolbar images and layout
inline constexpr int IDD_ABOUTBOX = 100;           // about box
inline constexpr int IDC_ABOUT_VERSION = 1392;     // version line of the about box
inline constexpr int IDD_ALARM = 209;              // alarm window template

// Status-bar panes.
inline constexpr int ID_INDICATOR_TUBE = 7;        // pane 1, "ТРУБА"
inline constexpr int ID_INDICATOR_DEFECT = 6;      // pane 2, holds the status label "ДЕФЕКТ"
inline constexpr int ID_INDICATOR_UNUSED_102 = 102;  // update rules without a pane
inline constexpr int ID_INDICATOR_UNUSED_104 = 104;

// File menu.
inline constexpr int ID_FILE_NEW = 57600;          // Ctrl+N; no handler
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_PRINT = 57607;        // "Подготовка протокола..."
inline constexpr int ID_SAVE_TO_DATABASE = 216;    // never carried out
inline constexpr int ID_APP_EXIT_VERLUN = 130;     // "Выход"

// Commands menu and the acquisition buttons.
inline constexpr int ID_START = 32776;
inline constexpr int ID_STOP = 32777;
inline constexpr int ID_AUTOMATIC_MODE = 131;
inline constexpr int ID_ENDLESS_MODE = 132;
inline constexpr int ID_ANALYSIS_MODE = 32773;     // no UI element
inline constexpr int ID_CONTROL_MODE = 32835;      // no UI element

// Settings menu.
inline constexpr int ID_HARDWARE_SETTINGS = 32780;
inline constexpr int ID_PROGRAM_SETTINGS = 32806;
inline constexpr int ID_DISPLAY_SETTINGS = 32809;
inline constexpr int ID_CONTROL_INFORMATION = 32781;
inline constexpr int ID_LOAD_SETTINGS = 32783;
inline constexpr int ID_SAVE_SETTINGS = 32784;

// Displays menu and the windows without a menu item.
inline constexpr int ID_COMPLEX_PLANE_1 = 32786;
inline constexpr int ID_COMPLEX_PLANE_2 = 32787;
inline constexpr int ID_COMPLEX_PLANE_3 = 32789;
inline constexpr int ID_COMPLEX_PLANE_4 = 32790;
inline constexpr int ID_TIME_SWEEP = 32792;
inline constexpr int ID_FRAGMENT = 32793;
inline constexpr int ID_GAP = 204;                 // removed from its popup before display
inline constexpr int ID_BAR_CHART = 203;           // no UI element

// Windows menu: layouts.
inline constexpr int ID_LAYOUT_CALIBRATION = 212;
inline constexpr int ID_LAYOUT_CONTROL = 213;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_LOAD_LAYOUT = 32829;
inline constexpr int ID_SAVE_LAYOUT = 32830;
inline constexpr int ID_LAYOUT_SWEEP_FRAGMENT_PLANE = 32819;   // the six layouts without a menu item
inline constexpr int ID_LAYOUT_TWO_PLANES_AND_SETTINGS = 32825;
inline constexpr int ID_LAYOUT_PLANE_AND_SETTINGS = 32826;
inline constexpr int ID_LAYOUT_TIME_SWEEP = 32827;
inline constexpr int ID_LAYOUT_FOUR_PLANES = 32828;
inline constexpr int ID_LAYOUT_SWEEP_PLANE_SETTINGS = 32833;

// Help menu.
inline constexpr int ID_APP_ABOUT = 57664;

// Toolbar-only commands.
inline constexpr int ID_CLEAR_ALL_WINDOWS = 32804;  // Delete
inline constexpr int ID_CENTRE = 32832;
inline constexpr int ID_FIT_TO_WINDOW = 32834;

// Keys without a handler in this program.
inline constexpr int ID_NEXT_PANE = 57680;          // F6
inline constexpr int ID_PREV_PANE = 57681;          // Shift+F6

// Toolbar controls (they take the place of the buttons of the same id).
inline constexpr int IDC_MAIN_DIAPAZON = 1097;      // range combo box
inline constexpr int IDC_DIAPAZON_LABEL = 32851;    // "Диапазон: "
inline constexpr int IDC_CONTROL_NUMBER_LABEL = 32852;  // "Номер контроля: "
inline constexpr int IDC_TUBE_NUMBER_LABEL = 32853; // "Номер трубы: "
inline constexpr int IDC_TUBE_NUMBER = 32848;       // tube number edit
inline constexpr int IDC_CONTROL_NUMBER = 32850;    // control number edit

}  // namespace vz::res
