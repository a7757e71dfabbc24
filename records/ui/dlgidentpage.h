#pragma once
// CDlgIdentPage: the page of the identification window "Подготовка
// сохранения". It composes the name of the file to save from the date, the
// prefixes, the party, the tube and control numbers and an ordinal, keeps
// the file-name registry, and in automatic operation saves by itself when
// its countdown ends.
#include <QWidget>
#include <ctime>
#include <string>

#include "platform/ui/hostwindow.h"
#include "records/ui/recordshost.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CDlgIdentPage : public QWidget {
  Q_OBJECT

 public:
  explicit CDlgIdentPage(vz::RecordsHost* frame, QWidget* parent = nullptr);

  // 1: manual operation (file mode 1, "Сохранить в файл"); 0: automatic
  // operation ("Сохранить в базу", "Выход из авторежима").
  void SetAutoMode(int mode);
  void PrepareSave();
  bool ReadFileRegistry();
  bool AppendToFileRegistry();
  void FillFields();
  void OnChangeIdentField();
  void UpdateSequenceNumber();
  // Button 1112 and the end of the countdown; true when the data were saved.
  bool OnSave();
  // Radio buttons 1408 and 1409.
  void OnAutomaticSelected();
  void OnManualSelected();
  // The countdown step of the window's timer; false once the timer is to stop.
  bool CountdownStep();

  bool AutomaticSelected() const;
  std::string ComposedName() const;  // edit 1384
  // The tube number (edit 1380; `tube` is kept when the edit is empty) and
  // the control number (edit 1382) that the save gives the recording.
  void SavedNumbers(int32_t& tube, std::string& control) const;
  QLineEdit* Edit(int id) const;
  int FileMode() const { return m_nFileMode; }

  std::string m_strBaseName;
  std::string m_strRegistry;
  std::time_t m_Deadline = 0;
  int32_t m_nTubeNumber = 0;
  int32_t bPrint = 0;
  int32_t bPureData = 1;

 signals:
  void countdownArmed();
  void closeRequested();

 private:
  void SelectMode(bool automatic);
  void SetEditable(bool editable);
  void Report(const std::string& text, int icon);
  std::string RegistryPath() const;

  vz::HostRef<vz::RecordsHost> frame_;
  int m_nFileMode = 1;
  bool filling_ = false;
  QProgressBar* progress_ = nullptr;
  QRadioButton* automatic_ = nullptr;
  QRadioButton* manual_ = nullptr;
  QCheckBox* print_ = nullptr;
  QCheckBox* pure_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* close_ = nullptr;
};
