#pragma once
// CProtocolPage: the page "Подготовка протокола" of the protocol window: the
// 26 texts of the protocol form with their reset buttons, the protocol
// number and date, "Отображать данные канала 2" and the buttons that open,
// save, preview and print the protocol.
#include <QWidget>
#include <map>
#include <string>

#include "records/protocoltext.h"
#include "platform/ui/hostwindow.h"
#include "records/ui/recordshost.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class CProtocolPage : public QWidget {
  Q_OBJECT

 public:
  explicit CProtocolPage(vz::RecordsHost* frame, QWidget* parent = nullptr);

  // Writes stored field i into its control and returns a copy of it.
  std::string SetField(int index);
  // Copies the text of each of the 26 controls into its stored field.
  const vz::ProtocolFields& ReadFields();
  // The controls' texts as they stand.
  vz::ProtocolFields ControlTexts() const;
  std::string ProtocolNumber() const;  // edit 1413
  // Stores the texts of an opened protocol file and shows them.
  void TakeFields(const std::vector<std::string>& texts);

  QLineEdit* FieldEdit(int index) const { return edits_[static_cast<size_t>(index)]; }
  QWidget* Control(int id) const;

  // Sets each label's and button's least width to its text's.
  void KeepTextsWhole();

  // Buttons.
  void OnOpenProtocol();
  void OnSaveProtocol();
  void OnPreview();
  void OnPrint();
  void OnShowY2();

  vz::ProtocolFields m_Form;
  int32_t ShowY2 = 0;
  int32_t m_nRange = 1;
  int32_t m_nFirstTurn = 1;
  int32_t m_nTurnCount = 40;

 private:
  vz::HostRef<vz::RecordsHost> frame_;
  std::array<QLineEdit*, vz::kProtocolSlots> edits_{};
  std::map<int, QWidget*> controls_;
  QCheckBox* showY2_ = nullptr;
  QLineEdit* number_ = nullptr;
  QDateEdit* date_ = nullptr;
};
