#pragma once
// CUnwConfigDlg: the display-settings sheet "Настройки разверток". It owns the
// live display record and the sixteen channel pens, gathers the record from
// its pages' values and spreads a record into them, and keeps the record in
// the profile section "UnwSysConfiguration" and in *.cgr files.
//
// Its pages (time sweep and fragment, complex plane, channel colours) edit
// the page values `Pages()`; the sheet's own five buttons save, load, apply
// and close.
#include <QDialog>
#include <QPen>
#include <array>
#include <filesystem>
#include <string>

#include "displays/unwdisplayconfig.h"

class QTabWidget;
class QPushButton;
class CTFPage;
class CCexPage;
class CColorsPage;

class CUnwConfigDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CUnwConfigDlg(const QString& caption = QStringLiteral("Настройки разверток"),
                         QWidget* parent = nullptr, int firstPage = 0);
  ~CUnwConfigDlg() override;

  // Copies the whole live record (604 bytes).
  void GetDisplaySettings(UnwDisplayConfig& out) const;
  // Page values into the live record; the pens are made afresh.
  void GatherDisplaySettings();
  // A record into the page values; the live record is not changed.
  void SetDisplaySettings(const UnwDisplayConfig& source);
  void SaveDisplaySettingsToProfile();
  void LoadDisplaySettingsFromProfile();
  // Button "Сохранить" (1) and "Открыть" (2): the live record to a *.cgr
  // file / a *.cgr file into the page values.
  void OnSave();
  void OnLoad();
  // The file steps of OnSave and OnLoad; a failure shows a message and
  // changes nothing. True on success.
  bool SaveToFile(const std::filesystem::path& path);
  bool LoadFromFile(const std::filesystem::path& path);

  // The pen of channel element k (solid, width 1, in ChanColors[k] as of the
  // last gather); null before the first gather.
  const QPen* ChanPen(int k) const;
  // Number of gathers so far (each one replaces all sixteen pens).
  int PenGeneration() const { return penGeneration_; }

  // The page values (complex-plane, time-sweep and colour pages).
  vz::UnwPageValues& Pages() { return pages_; }
  const vz::UnwPageValues& Pages() const { return pages_; }
  // Direct access for the writers the record allows besides the gather:
  // the dialog bars of the planes and the hardware-settings command.
  UnwDisplayConfig& LiveRecord() { return live_; }

  // "Применить": gather, profile, the open windows told, redraw.
  void OnApply();
  // "OK": apply, close, redraw again.
  void OnOK();
  // "Отмена": closes; the pages keep what they were given (hiding stores it).
  void OnCancel();

  QTabWidget* Tabs() const { return tabs_; }
  CTFPage* TFPage() const { return tfPage_; }
  CCexPage* CexPage() const { return cexPage_; }
  CColorsPage* ColorsPage() const { return colorsPage_; }
  // The own buttons: 1 "Сохранить", 2 "Открыть", 3 "OK", 4 "Отмена", 5 "Применить".
  QPushButton* Button(int id) const { return (id >= 1 && id <= 5) ? buttons_[id - 1] : nullptr; }

  // What the pages go by: the main channels of the current layout (0..15),
  // and whether the user may change display settings (administrators'
  // rights; with no main frame, yes).
  static int PageChannelCount();
  static bool PagesEditable();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  UnwDisplayConfig live_{};
  vz::UnwPageValues pages_{};
  std::array<QPen, kDisplayChannelElements> pens_{};
  bool havePens_ = false;
  bool pagesFilled_ = false;  // the pages hold values from the profile or a record
  int penGeneration_ = 0;
  QTabWidget* tabs_ = nullptr;
  CTFPage* tfPage_ = nullptr;
  CCexPage* cexPage_ = nullptr;
  CColorsPage* colorsPage_ = nullptr;
  std::array<QPushButton*, 5> buttons_{};

  void RefreshPages();
};
