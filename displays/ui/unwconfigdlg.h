#pragma once
// CUnwConfigDlg: the display-settings sheet "Настройки разверток". It owns the
// live display record and the sixteen channel pens, gathers the record from
// its pages' values and spreads a record into them, and keeps the record in
// the profile section "UnwSysConfiguration" and in *.cgr files.
//
// The pages themselves (complex plane, time sweep and fragment, channel
// colours) and the sheet's buttons come with their own classes; until then
// the page values are held in `Pages()`, which is what the pages will own.
#include <QDialog>
#include <QPen>
#include <array>
#include <filesystem>
#include <string>

#include "displays/unwdisplayconfig.h"

class QTabWidget;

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

  QTabWidget* Tabs() const { return tabs_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  UnwDisplayConfig live_{};
  vz::UnwPageValues pages_{};
  std::array<QPen, kDisplayChannelElements> pens_{};
  bool havePens_ = false;
  bool pagesFilled_ = false;  // the pages hold values from the profile or a record
  int penGeneration_ = 0;
  QTabWidget* tabs_ = nullptr;
};
