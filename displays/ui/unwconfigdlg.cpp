#include "displays/ui/unwconfigdlg.h"

#include <QHideEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ui/mainfrm.h"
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
  if (firstPage >= 0 && firstPage < tabs_->count()) tabs_->setCurrentIndex(firstPage);
}

CUnwConfigDlg::~CUnwConfigDlg() {
  // Destroying the sheet stores what its pages hold, as hiding it does; a
  // sheet whose pages never received values leaves the profile alone.
  if (pagesFilled_) {
    GatherDisplaySettings();
    SaveDisplaySettingsToProfile();
  }
  // The pens go with the sheet; the main frame forgets it.
  if (CMainFrame* frame = vz::DisplayHost::Frame(); frame && frame->m_pUnwConfigDlg == this)
    frame->m_pUnwConfigDlg = nullptr;
}

void CUnwConfigDlg::GetDisplaySettings(UnwDisplayConfig& out) const { out = live_; }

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
  LoadFromFile(name);
  // The pages refresh what they show when they come (the active one here).
}

void CUnwConfigDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous() && pagesFilled_) {
    GatherDisplaySettings();
    SaveDisplaySettingsToProfile();
  }
}
