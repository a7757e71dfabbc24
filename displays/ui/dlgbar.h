#pragma once
// CDlgBar: the dialog bar of the display windows (templates 134 and 1416):
// compression, fragment length, range, main channel and a few check boxes.
// The bar holds the values; its owner window chooses the template, sets the
// kind, gives it its compression and fragment, shows or hides the controls
// and reads the values when it draws.
//
// Kind: the redraw kind of the owner (1..4 complex plane n, 5 time sweep,
// 6 fragment).
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The spin of an edit: an up and a down arrow; a click reports +1 (up) or -1.
// Its partner edit lends it the arrow keys: Up and Down in the edit step it.
class CDlgBarSpin : public QWidget {
  Q_OBJECT
 public:
  explicit CDlgBarSpin(QWidget* parent = nullptr);
  QToolButton* Up() const { return up_; }
  QToolButton* Down() const { return down_; }
  void SetPartner(QLineEdit* edit);
  QLineEdit* Partner() const { return partner_; }
 signals:
  void Stepped(int step);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
  QLineEdit* partner_ = nullptr;
};

namespace vz {
// What the bar needs of the time sweep; the time-sweep window registers
// itself with DlgBarTimeSweepLink::Set while it exists.
class DlgBarTimeSweep {
 public:
  virtual ~DlgBarTimeSweep() = default;
  virtual int ClientWidth() const = 0;          // pixels
  virtual int FragmentHalfWidth() const = 0;    // marker half-width, pixels
  virtual int32_t ScrollPosition() const = 0;   // pixels
  // Sets the scroll position and the horizontal scroll bar, without redrawing.
  virtual void SetScrollPosition(int32_t position) = 0;
  // Recompresses the display file with the sweep's compression.
  virtual void CompressData(int flag) = 0;
  // Invalidates the plot (below the top 30 pixels) and repaints at once.
  virtual void RepaintPlot() = 0;
};
struct DlgBarTimeSweepLink {
  static DlgBarTimeSweep* Get();
  static void Set(DlgBarTimeSweep* sweep);
};
}  // namespace vz

class CDlgBar : public QWidget {
  Q_OBJECT

 public:
  explicit CDlgBar(QWidget* parent = nullptr);
  ~CDlgBar() override;

  // Builds the controls of template 134 or 1416 and runs the dialog
  // initialisation. False for another template or a failed exchange.
  bool Create(int templateId);
  int TemplateId() const { return m_nTemplate; }

  // Data exchange: members -> controls (false) or controls -> members (true).
  // From the controls the compression must be a whole number within the
  // bound of the current mode; otherwise a message is shown, the members
  // stay as they were and the result is false.
  bool UpdateData(bool fromControls);
  // The dialog initialisation: members -> controls; range index := the range
  // list's selection (-1 when none).
  bool HandleInitDialog();

  // A control of the template by id (null for an unknown id).
  QWidget* Control(int id) const;
  // Shows or hides a control; the shown controls are laid out again.
  void ShowControl(int id, bool show);
  void EnableControl(int id, bool enable);

  // Handlers of the controls.
  void OnChangeCompression();
  // A typed compression confirmed (Enter or leaving the edit): checked
  // against the bound of the mode; a refused value shows its message and
  // the edit shows the value kept.
  void OnCompressionEntered();
  void OnDeltaposCompression(int step);
  void OnSelectRange();
  void OnCloseUpRange();
  void OnEditChangeChannel();
  void OnSelectMainChannel();
  void OnDeltaposFragment(int step);
  void OnChangeFragment();
  void OnCScan();
  void OnX();
  void OnY();
  void OnPulses();

  // Members, in order.
  int32_t m_nKind = 0;
  int32_t m_nDiapazonIndex = -1;
  QCheckBox* m_CScan = nullptr;          // 1298 "С - scan"
  QCheckBox* m_Pulses = nullptr;         // 1369 "импульсы"
  QLabel* m_FragmentLabel = nullptr;     // 1230 "Фрагмент"
  QLabel* m_CompressionLabel = nullptr;  // 1310 "Сжатие"
  QLabel* m_RangeLabel = nullptr;        // 1311 "Диапазон"
  QLabel* m_VoltLabel = nullptr;         // 1312 "В"
  QLineEdit* m_FragmentEdit = nullptr;   // 1228
  CDlgBarSpin* m_FragmentSpin = nullptr; // 1229
  CDlgBarSpin* m_CompressionSpin = nullptr;  // 1008
  QLineEdit* m_CompressionEdit = nullptr;    // 1006
  QLabel* m_ChannelLabel = nullptr;      // 1179 "Канал"
  QComboBox* m_ChannelCombo = nullptr;   // 1223
  QComboBox* m_RangeCombo = nullptr;     // 1097
  QCheckBox* m_XCheck = nullptr;         // 1300 "X"
  QCheckBox* m_YCheck = nullptr;         // 1301 "Y"
  int32_t m_nCompression = 1;            // frames per pixel, 1006
  int32_t m_nFragment = 0;               // fragment length in frames, 1228
  uint8_t m_bX = 0;
  uint8_t m_bY = 0;

 private:
  void Build();
  QWidget* Place(QWidget* w, int id, int x, int y, int width, bool shown);
  // The shown controls at their template places, each moved right of the one
  // before when that one would cover it, and widened to its text; a spin sits
  // at the right of its partner edit, inside the edit's template width.
  void LayOut();
  // After the compression changed from `old` (by a spin step `step`, or 0
  // for a typed value): the fit flag, the fragment, the sweep's scroll
  // position and, for the time sweep's bar, the redraw of the recording.
  void AfterCompressionChange(int old, int step);

  int m_nTemplate = 0;
  int m_nMainChannelItem = 0;  // selection of 1223 held by the exchange
  bool m_bUpdating = false;
  bool m_bEntering = false;  // a typed compression is being checked
  std::map<int, QWidget*> m_controls;
  std::map<int, QRect> m_templateRects;  // pixels
};
