#pragma once
// Templates and controls of the worker threads' windows (progress window)
// and the alarm window. The alarm template's number also stands in
// resources/resource.h as IDD_ALARM.

namespace vz::res {

inline constexpr int IDD_PROGRESS = 218;          // progress window "Идет расчет"
inline constexpr int IDC_PROGRESS_TEXT = 1386;    // its static text
inline constexpr int IDC_PROGRESS_BAR = 1387;     // its progress bar
inline constexpr int IDD_ALARM_WINDOW = 209;      // alarm window (popup without caption)

}  // namespace vz::res
