#pragma once
// What the records windows (the identification window and its page, the
// protocol window, its page and the print view) ask of the main frame: the
// window area and the windows it keeps, the flags of saving and of the
// protocol, the tube and control numbers, saving and opening files, the
// data of the recording and the status bar. The main frame implements it
// and hands it to each records window at construction.
#include <QString>
#include <cstdint>
#include <string>

class CAcquisition;
class CDlgIdentChildWnd;
class CPlanirovanieDlg;
class CPrintProtocolChildWnd;
class QMdiSubWindow;
class QWidget;
struct SysConfiguration;

namespace vz {

struct DefectCounts;

class RecordsHost {
 public:
  // The main window itself (the parent of a print view and its dialogs).
  virtual QWidget* HostWidget() = 0;
  // A new records window joins the frame's multi-document area (false
  // without one); a records window going away is forgotten.
  virtual bool AdoptRecordsWindow(QMdiSubWindow* window) = 0;
  virtual void ForgetRecordsWindow(const QWidget* window) = 0;
  // The menus and the toolbar are brought up to date soon.
  virtual void RefreshCommands() = 0;

  // ----- the protocol -----
  virtual CPrintProtocolChildWnd* ProtocolWindow() const = 0;
  // A protocol is being prepared (guards the closing of the frame).
  virtual void SetPreparingProtocol(bool preparing) = 0;
  // The print view goes with the protocol window.
  virtual void DeletePrintView() = 0;
  // The protocol form's "Просмотр" and "Печать".
  virtual void PreviewProtocol() = 0;
  virtual void PrintProtocolCommand() = 0;
  // Thins the recording's frames in place to the protocol's defect list.
  virtual int ThinToDefectList(int16_t* frames, int count, DefectCounts& counts) = 0;

  // ----- saving and opening -----
  // Save from the identification window confirmed, print after the save.
  virtual bool IdentificationConfirmed() const = 0;
  virtual void SetIdentificationConfirmed(bool confirmed) = 0;
  virtual void SetPrintAfterSave(bool print) = 0;
  virtual std::string SaveName() const = 0;
  // The native path of the file the last save wrote; empty before the first.
  virtual std::string SavedPath() const = 0;
  virtual void SetSaveName(const std::string& name) = 0;
  // 1 a protocol file is saved, 2 one is opened.
  virtual void SetFileMode(int mode) = 0;
  // The frame's "Открыть" and saving (raw: the unfiltered frames); whether
  // the last save failed writing (not cancelled).
  virtual void OpenFile() = 0;
  virtual bool SaveFile(bool raw) = 0;
  virtual bool LastSaveFailed() const = 0;
  // A problem of an automatic save, told without holding the line.
  virtual void ReportAutomaticSaveProblem(const std::string& text) = 0;
  // A save in automatic naming numbers its tube (the numbering moves on
  // once for a recording).
  virtual void NumberSavedTube() = 0;
  // Automatic operation restarts once the tube is saved.
  virtual void RequestAutomaticRestart() = 0;

  // ----- the frame's values -----
  virtual bool IsAutomatic() const = 0;
  virtual std::string StartupDirectory() const = 0;
  // The tube and control numbers of the recording on show (not the next tube's).
  virtual int32_t RecordTubeNumber() const = 0;
  virtual std::string RecordControlNumber() const = 0;
  virtual CPlanirovanieDlg* PlanningSheet() const = 0;
  virtual CAcquisition* AcquisitionObject() const = 0;
  // The time sweep is open (the protocol prints the analysed recording).
  virtual bool TimeSweepOpen() const = 0;
  // A copy of the configuration (false without a program-settings sheet).
  virtual bool CopySysConfig(SysConfiguration& out) const = 0;
  // The range combo box (-1 without one), whether its list is dropped down,
  // and a range index as a scale.
  virtual int RangeComboSelection() const = 0;
  virtual bool RangeComboDroppedDown() const = 0;
  virtual int RangeScale(int index) const = 0;
  // A message in the frame's status bar.
  virtual void ShowStatusMessage(const QString& text) = 0;

 protected:
  ~RecordsHost() = default;
};

}  // namespace vz
