/*
 * Keeps two copies of the display settings: the page values that the tabs edit and the live record
 * handed to the other windows. Showing the sheet fills the page values from the profile. A gather
 * copies them into the live record and remakes the channel pens, and has to come before a profile
 * save, which writes the live record. Apply does both and has the open windows redrawn; hiding the
 * sheet gathers and saves again, whichever button closed it. A settings file is written from the
 * live record but read into the page values, so it takes effect at the next gather.
 */
#include "displays/ui/unwconfigdlg.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "displays/ui/cexpage.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/colorspage.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/zazorunwrapper.h"
#include "displays/ui/tfpage.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "platform/message.h"
#include "platform/profile.h"

namespace {
constexpr const char* kCgrFilter = "VERLUN Data Files (*.cgr)|*.cgr||";
}

CUnwConfigDlg::CUnwConfigDlg(const QString& caption, QWidget* parent, int firstPage) : QDialog(parent) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  tfPage_ = new CTFPage(pages_.TimeFragment, tabs_);
  cexPage_ = new CCexPage(pages_.CexWindows, tabs_);
  colorsPage_ = new CColorsPage(pages_.ChanColors, tabs_);
  tabs_->addTab(tfPage_, QStringLiteral("Временная развертка и фрагмент"));
  tabs_->addTab(cexPage_, QStringLiteral("Комплексная плоскость"));
  tabs_->addTab(colorsPage_, QStringLiteral("Цвета каналов "));
  // Every tab caption is shown whole.
  tabs_->tabBar()->setElideMode(Qt::ElideNone);
  tabs_->tabBar()->setUsesScrollButtons(false);
  // With eliding and scroll buttons both off, a narrower sheet could not show all the tabs, so the
  // tab row sets the least width.
  tabs_->setMinimumWidth(tabs_->tabBar()->sizeHint().width() + 16);
  auto* row = new QHBoxLayout;
  // The array follows the numbers of Button(), 1 to 5; the row on screen has another order, with
  // "Применить" (index 4) before "OK" (index 2).
  const char* captions[5] = {"Сохранить", "Открыть", "OK", "Отмена", "Применить"};
  for (int i = 0; i < 5; ++i) {
    buttons_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
    // Keeps Enter in an edit field from pressing one of these buttons.
    buttons_[i]->setAutoDefault(false);
  }
  row->addWidget(buttons_[0]);
  row->addWidget(buttons_[1]);
  row->addStretch(1);
  row->addWidget(buttons_[4]);
  row->addWidget(buttons_[2]);
  row->addWidget(buttons_[3]);
  layout->addLayout(row);
  connect(buttons_[0], &QPushButton::clicked, this, [this] { OnSave(); });
  connect(buttons_[1], &QPushButton::clicked, this, [this] { OnLoad(); });
  connect(buttons_[2], &QPushButton::clicked, this, [this] { OnOK(); });
  connect(buttons_[3], &QPushButton::clicked, this, [this] { OnCancel(); });
  connect(buttons_[4], &QPushButton::clicked, this, [this] { OnApply(); });
  if (firstPage >= 0 && firstPage < tabs_->count()) tabs_->setCurrentIndex(firstPage);
}

CUnwConfigDlg::~CUnwConfigDlg() {
  // Each run already stored what the pages hold when it ended; the object
  // itself goes without gathering. The pens go with the sheet; the main frame forgets it.
  if (vz::DisplayFrame* frame = vz::DisplayHost::Frame()) frame->ForgetDisplayWindow(this);
}

void CUnwConfigDlg::GetDisplaySettings(UnwDisplayConfig& out) const { out = live_; }

// The pens are overwritten in place, so a pointer from ChanPen() shows the new colour after a
// gather; the raised generation tells a holder of copies that they are out of date.
void CUnwConfigDlg::GatherDisplaySettings() {
  vz::GatherDisplayRecord(pages_, live_);
  for (int k = 0; k < kDisplayChannelElements; ++k) {
    QPen pen(vz::ColorFromRef(live_.ChanColors[k]));
    pen.setWidth(1);
    pen.setStyle(Qt::SolidLine);
    pens_[k] = pen;
  }
  havePens_ = true;
  ++penGeneration_;
}

void CUnwConfigDlg::SetDisplaySettings(const UnwDisplayConfig& source) {
  vz::SpreadDisplayRecord(source, pages_);
  pagesFilled_ = true;
}

void CUnwConfigDlg::SaveDisplaySettingsToProfile() { vz::SaveDisplayRecordToProfile(live_, vz::AppProfile()); }

void CUnwConfigDlg::LoadDisplaySettingsFromProfile() {
  vz::LoadDisplayRecordFromProfile(vz::AppProfile(), pages_);
  pagesFilled_ = true;
}

const QPen* CUnwConfigDlg::ChanPen(int k) const {
  if (!havePens_ || k < 0 || k >= kDisplayChannelElements) return nullptr;
  return &pens_[k];
}

// Writes the live record, so edits on the pages that have not been gathered yet are not in the
// file.
bool CUnwConfigDlg::SaveToFile(const std::filesystem::path& path) {
  UnwDisplayConfig copy;
  GetDisplaySettings(copy);
  std::string error;
  if (!vz::WriteCgrFile(path, copy, &error)) {
    vz::ShowMessage(error, vz::MsgIcon::Exclamation);
    return false;
  }
  return true;
}

bool CUnwConfigDlg::LoadFromFile(const std::filesystem::path& path) {
  // Reading into a temporary keeps the page values whole when the file is refused.
  UnwDisplayConfig temp{};
  std::string error;
  if (!vz::ReadCgrFile(path, temp, &error)) {
    vz::ShowMessage(error, vz::MsgIcon::Stop);
    return false;
  }
  SetDisplaySettings(temp);
  return true;
}

void CUnwConfigDlg::OnSave() {
  const std::string name = vz::DisplayHost::AskSaveFileName(kCgrFilter);
  if (name.empty()) return;
  SaveToFile(name);
}

void CUnwConfigDlg::OnLoad() {
  const std::string name = vz::DisplayHost::AskOpenFileName(kCgrFilter);
  if (name.empty()) return;
  // The controls do not follow the page values by themselves, hence the refresh; the live record
  // still holds the old settings here.
  if (LoadFromFile(name)) RefreshPages();
}

int CUnwConfigDlg::PageChannelCount() { return std::clamp(vz::DisplayHost::ChannelCount(2), 0, 15); }

bool CUnwConfigDlg::PagesEditable() {
  vz::DisplayFrame* frame = vz::DisplayHost::Frame();
  return !frame || frame->Administrator();
}

void CUnwConfigDlg::RefreshPages() {
  tfPage_->RefreshControls();
  cexPage_->ShowWindowRecord();
  colorsPage_->RefreshSwatches();
}

// Gathering comes first because the profile is written from the live record. The clear flags are
// set before the redraw, so that the windows find them when they paint. Without a main frame the
// settings are still stored.
void CUnwConfigDlg::OnApply() {
  GatherDisplaySettings();
  SaveDisplaySettingsToProfile();
  vz::DisplayFrame* frame = vz::DisplayHost::Frame();
  if (!frame) return;
  for (int n = 1; n <= 4; ++n) {
    CCexUnwrapper* plane = frame->ComplexPlane(n);
    if (!plane) continue;
    plane->m_bClearRequest = 1;
    plane->ShowRecordMainChannel();
  }
  if (frame->TimeSweep()) frame->TimeSweep()->m_bClear = 1;
  if (frame->BarChart()) frame->BarChart()->m_bClear = 1;
  if (frame->Fragment()) frame->Fragment()->m_bClear = 1;
  if (frame->Gap()) frame->Gap()->m_bClear = 1;
  if (vz::CexSettingsAccess* settings = vz::DisplayHost::CexSettings(); settings && settings->CalibrationPageShown())
    settings->UpdateMethodControls();
  frame->RedrawDisplays(0, 1);
}

// Closing runs hideEvent(), which gathers and saves a second time; the batch joins both writes,
// and the last redraw follows that second gather. The result is 0 for OK and 1 for Cancel, the
// reverse of QDialog::Accepted and Rejected, so callers must not test for those.
void CUnwConfigDlg::OnOK() {
  vz::ProfileBatch batch(vz::AppProfile());  // the record and what closing writes, at once
  OnApply();
  done(0);
  if (vz::DisplayFrame* frame = vz::DisplayHost::Frame()) frame->RedrawDisplays(0, 1);
}

// Discards nothing: done() hides the sheet, and hideEvent() gathers and stores the edits, but no
// open window is told to redraw.
void CUnwConfigDlg::OnCancel() { done(1); }

void CUnwConfigDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show, such as coming back from minimised, is not a new run; loading the profile
  // then would overwrite edits under way.
  if (event->spontaneous()) return;
  // Every run starts from what the profile holds, on the first page's tab
  // as it was left; an operator sees the pages and the buttons that change
  // settings disabled.
  LoadDisplaySettingsFromProfile();
  // The pages are set up after the load, so that their controls start from the values just read.
  tfPage_->OnInitDialog();
  cexPage_->OnInitDialog();
  colorsPage_->OnInitDialog();
  const bool editable = PagesEditable();
  buttons_[1]->setEnabled(editable);
  buttons_[4]->setEnabled(editable);
}

void CUnwConfigDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Without pagesFilled_, a sheet hidden before any load would write its initial page values over
  // the stored settings.
  if (!event->spontaneous() && pagesFilled_) {
    GatherDisplaySettings();
    SaveDisplaySettingsToProfile();
  }
}
