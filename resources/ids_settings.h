#pragma once
// Ids of the settings sheets, their pages and controls.  Header-only, Qt-free.

namespace vz::res {

// Buttons of the program-settings sheet and of the hardware-settings sheet.
inline constexpr int IDC_SHEET_SAVE = 1;           // "Сохранить"
inline constexpr int IDC_SHEET_OPEN = 2;           // "Открыть"
inline constexpr int IDC_SHEET_OK = 3;             // "OK"
inline constexpr int IDC_SHEET_CANCEL = 4;         // "Отмена"

// Settings frame "Программные настройки".
inline constexpr int ID_SAVE_SYS_PARAMS = 17;      // "Сохранить" (*.clp)
inline constexpr int ID_LOAD_SYS_PARAMS = 18;      // "Открыть" (*.clp)
inline constexpr int ID_APPLY_SYS_SETTINGS = 20;   // apply ("Сохранить установки изакрыть окно")

// Page templates.
inline constexpr int IDD_GRADUIROVKA = 154;        // graduation page
inline constexpr int IDD_SMESI = 151;              // mixing page

// Outputs page: check boxes, delay edits and spins, duration edits and spins.
inline constexpr int IDC_VIHOD_VKL1 = 1353;
inline constexpr int IDC_VIHOD_VKL2 = 1356;
inline constexpr int IDC_VIHOD_VKL3 = 1359;
inline constexpr int IDC_VIHOD_DELAY1 = 1351;
inline constexpr int IDC_VIHOD_DELAY_SPIN1 = 1352;
inline constexpr int IDC_VIHOD_DELAY2 = 1354;
inline constexpr int IDC_VIHOD_DELAY_SPIN2 = 1355;
inline constexpr int IDC_VIHOD_DELAY3 = 1357;
inline constexpr int IDC_VIHOD_DELAY_SPIN3 = 1358;
inline constexpr int IDC_VIHOD_DURATION1 = 1065;
inline constexpr int IDC_VIHOD_DURATION_SPIN1 = 1009;
inline constexpr int IDC_VIHOD_DURATION2 = 1066;
inline constexpr int IDC_VIHOD_DURATION_SPIN2 = 1010;
inline constexpr int IDC_VIHOD_DURATION3 = 1067;
inline constexpr int IDC_VIHOD_DURATION_SPIN3 = 1011;

// Graduation page controls.
inline constexpr int IDC_GRAD_CHANNEL = 1274;
inline constexpr int IDC_GRAD_CURVE = 1270;
inline constexpr int IDC_GRAD_CREATE = 1272;
inline constexpr int IDC_GRAD_DELETE = 1273;
inline constexpr int IDC_GRAD_PLOT = 1271;
inline constexpr int IDC_GRAD_PHASE = 1265;
inline constexpr int IDC_GRAD_PHASE_SPIN = 1404;
inline constexpr int IDC_GRAD_DEPTH = 1266;
inline constexpr int IDC_GRAD_TYPE = 1267;

// Mixing page controls.
inline constexpr int IDC_SMESI_MODE = 1079;
inline constexpr int IDC_SMESI_MIX = 1080;
inline constexpr int IDC_SMESI_CREATE = 1085;
inline constexpr int IDC_SMESI_DELETE = 1172;
inline constexpr int IDC_SMESI_MAIN = 1081;
inline constexpr int IDC_SMESI_AUX = 1082;
inline constexpr int IDC_SMESI_KOEF = 1083;
inline constexpr int IDC_SMESI_KOEF_SPIN = 1009;
inline constexpr int IDC_SMESI_SHIFT = 1084;
inline constexpr int IDC_SMESI_SHIFT_SPIN = 1011;
inline constexpr int IDC_SMESI_AUTO = 1174;
inline constexpr int IDC_SMESI_RESET = 1086;
inline constexpr int IDC_SMESI_TABLE = 1171;

}  // namespace vz::res
