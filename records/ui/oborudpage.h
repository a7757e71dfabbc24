#pragma once
// COborudPage: the planning sheet's page "Объект": the tube, its length or
// the speed it is computed from, and the tube numbering (sequential, packet
// or manual) with the packet of tube/control entries.
#include <QWidget>
#include <functional>

#include "records/planrecord.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class CSpinButton;

class COborudPage : public QWidget {
  Q_OBJECT

 public:
  explicit COborudPage(QWidget* parent = nullptr);

  // Members into the controls and back. FromControls is false when the
  // tube number cannot be taken (it then keeps its value).
  void ToControls();
  bool FromControls();

  void OnTubeNumberChange();
  void OnControlNumberChange();
  void OnSpeedCheck();
  void OnNumberingModeChange();
  void OnAddToPacket();
  void OnRemoveFromPacket();
  void OnClearPacket();
  void OnLengthSpin(int steps);
  void OnSpeedSpin(int steps);
  void OnSpeedKillFocus();
  void OnLengthKillFocus();
  void RefreshPacketList();
  // Advances the numbering by one tube and publishes the numbers to the
  // main frame and the plan record; the profile is not written.
  void NextTubeNumber();
  // The main frame's edits changed the numbers: the page and the record follow.
  void SetTubeNumber(int32_t tube);
  void SetControlNumber(const std::string& control);
  // The identification window's numbers: the page, the record and the main frame.
  void TakeNumbers(int32_t tube, const std::string& control);

  QLineEdit* Edit(int id) const;
  QCheckBox* SpeedCheckBox() const { return speedCheck_; }
  QComboBox* NumberingCombo() const { return modeCombo_; }
  QListWidget* PacketList() const { return packetList_; }
  CSpinButton* LengthSpin() const { return lengthSpin_; }
  CSpinButton* SpeedSpin() const { return speedSpin_; }
  QPushButton* PacketButton(int id) const;

  OborudValues m;
  // Set by the sheet: its record, the main frame's numbers and edits.
  PlanRecord* record = nullptr;
  std::function<void(int32_t tube, const std::string& control)> publishNumbers;
  std::function<void()> numberingModeChanged;
  // A tube took the packet's first entry.
  std::function<void()> packetConsumed;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ApplySpeedEnabling();
  void ApplyPacketVisibility();
  void Publish();

  QLineEdit* tubeEdit_ = nullptr;
  QLineEdit* controlEdit_ = nullptr;
  QCheckBox* speedCheck_ = nullptr;
  QComboBox* modeCombo_ = nullptr;
  QLabel* packetLabel_ = nullptr;
  QListWidget* packetList_ = nullptr;
  CSpinButton* lengthSpin_ = nullptr;
  CSpinButton* speedSpin_ = nullptr;
  QPushButton* packetButtons_[3] = {};
  bool filling_ = false;
};
