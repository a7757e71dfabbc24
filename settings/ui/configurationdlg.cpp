/*
 * Three settings pages are kept in one modal sheet and turned into a hardware record and autosave
 * settings. Showing the sheet snapshots the pages and records, then rereads the profile into the
 * pages. Edits stay in the controls until TakePages copies them into the page members, from which
 * the records, the profile and the *.clb file are written. OK keeps the result, while Cancel,
 * Escape and the close box restore the snapshot.
 */
#include "settings/ui/configurationdlg.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "settings/filefilter.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "settings/settingshooks.h"
#include "settings/ui/sheetbuttons.h"
#include "settings/sysconfiguration.h"

namespace {

constexpr const char* kClbFilter = "VERLUN Data Files (*.clb)|*.clb||";

// A hook, when installed, replaces the Qt dialog, and it gets the pipe-separated filter while Qt
// gets its own form. Callers take an empty name as a cancelled choice.
std::string AskClbName(bool save, const std::string& initial) {
    const auto& hooks = vz::Hooks();
    const auto& ask = save ? hooks.askSaveFileName : hooks.askOpenFileName;
    std::string name;
    if (ask) {
        name = ask(kClbFilter, "clb", initial);
    } else {
        const QString filter = "VERLUN Data Files (*.clb)";
        const QString start = QString::fromStdString(initial);
        name = (save ? QFileDialog::getSaveFileName(nullptr, QString(), start, filter)
                     : QFileDialog::getOpenFileName(nullptr, QString(), start, filter))
                   .toStdString();
    }
    // The default extension when the file name itself has none.
    return save ? vz::WithDefaultExtension(name, "clb") : name;
}

}  // namespace

// Members are constructed in declaration order, so the sampling-rate page comes before the
// channels page. Its constructor may keep the pointer but must not use the object behind it yet.
CConfigurationDlg::CConfigurationDlg(const QString& caption, QWidget* parent, int firstPage)
    : QDialog(parent), m_BistrodeystvieDlg(&m_ChannelsDlg) {
    setWindowTitle(caption);
    setObjectName("CConfigurationDlg");
    m_tabs = new QTabWidget(this);
    // addTab gives the pages a Qt parent although they are members of the sheet. They are
    // destroyed before the base class deletes its children and detach themselves then, so they are
    // not deleted twice.
    m_tabs->addTab(&m_ChannelsDlg, "Усиление");
    m_tabs->addTab(&m_BistrodeystvieDlg, "Быстродействие");
    m_tabs->addTab(&m_AutoSaveCfgDlg, "Автосохранение");
    // The sheet is as wide as its tabs' captions need: none is shortened.
    m_tabs->tabBar()->setElideMode(Qt::ElideNone);
    m_tabs->setUsesScrollButtons(false);
    if (firstPage >= 0 && firstPage < m_tabs->count()) m_tabs->setCurrentIndex(firstPage);

    // The index is the button's meaning here: 0 saves, 1 loads, 2 is OK and 3 is Cancel.
    // SetAdministrator also relies on index 1.
    auto* row = MakeSheetButtons(this, m_buttons, "HardwareButton", true);
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { OnSaveHardwareFile(); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { OnLoadHardwareFile(); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(row);
}

CConfigurationDlg::~CConfigurationDlg() = default;

HardwarePages CConfigurationDlg::Pages() {
    return {&m_ChannelsDlg, &m_BistrodeystvieDlg, &m_AutoSaveCfgDlg};
}

// The leading :: is needed because the member function hides the free one of the same name.
// Controls are not read here, so call TakePages first when edits must be included.
void CConfigurationDlg::BuildHardwareRecord() {
    ::BuildHardwareRecord(Pages(), m_HardwareRecord, m_AutoSaveSettings);
}

bool CConfigurationDlg::ApplyHardwareRecord(const HardwareRecord& hw) {
    if (!::ApplyHardwareRecord(hw, Pages())) return false;
    m_ChannelsDlg.UpdateControls();
    m_BistrodeystvieDlg.UpdateControls();
    return true;
}

void CConfigurationDlg::ReadProfileSettings() {
    ReadHardwareProfile(Pages(), vz::AppProfile());
    BuildHardwareRecord();
    RefreshPages();
}

void CConfigurationDlg::WriteProfileSettings() { WriteHardwareProfile(Pages(), vz::AppProfile()); }

void CConfigurationDlg::SetAdministrator(bool administrator) {
    m_administrator = administrator;
    m_ChannelsDlg.SetRights(administrator);
    m_BistrodeystvieDlg.SetRights(administrator);
    m_AutoSaveCfgDlg.SetRights(administrator);
    m_buttons[1]->setEnabled(administrator);
}

void CConfigurationDlg::RefreshPages() {
    m_ChannelsDlg.UpdateControls();
    m_BistrodeystvieDlg.UpdateControls();
    m_AutoSaveCfgDlg.UpdateControls();
}

// The opposite direction of RefreshPages: what the controls show goes into the page members.
void CConfigurationDlg::TakePages() {
    m_ChannelsDlg.TakeControls();
    m_BistrodeystvieDlg.TakeControls();
    m_AutoSaveCfgDlg.TakeControls();
}

void CConfigurationDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Handling them as an opening would replace the snapshot and reread the profile over
    // unfinished edits.
    if (event->spontaneous()) return;
    // Only the data parts of the pages are copied, not the widgets. This must precede the profile
    // read, so that Cancel returns to the state before the opening.
    m_kept = {m_ChannelsDlg, m_BistrodeystvieDlg, m_AutoSaveCfgDlg, m_HardwareRecord,
              m_AutoSaveSettings};
    m_open = true;
    // Each opening starts from the profile; the records change only at OK.
    ReadHardwareProfile(Pages(), vz::AppProfile());
    // The pages are shown before the sheet: a sampling-rate page that opens
    // as the current tab keeps its own per-channel rate, as when the operator
    // switches to it.
    if (m_BistrodeystvieDlg.isVisible()) m_BistrodeystvieDlg.RecomputeRate();
    RefreshPages();
    // The hook may change the autosave settings, so that page is shown a second time.
    if (m_AutoSaveCfgDlg.compressionAuto && vz::Hooks().computeAutoSaveCompression) {
        vz::Hooks().computeAutoSaveCompression();
        m_AutoSaveCfgDlg.UpdateControls();
    }
}

void CConfigurationDlg::OnOK() {
    TakePages();
    // A refused directory leaves m_open true, so Cancel can still undo what TakePages has just
    // stored.
    if (!m_AutoSaveCfgDlg.CheckDirectory()) {
        m_tabs->setCurrentWidget(&m_AutoSaveCfgDlg);
        return;  // the sheet stays open; nothing is put into force
    }
    vz::ProfileBatch batch(vz::AppProfile());  // what the confirmation writes, at once
    m_open = false;
    BuildHardwareRecord();
    const auto& hooks = vz::Hooks();
    // The automatic compression for the confirmed portion and rate, into the
    // settings, the page and the profile.
    if (m_AutoSaveSettings.AutoSaveCompressionAuto && hooks.computeAutoSaveCompression)
        hooks.computeAutoSaveCompression();
    WriteProfileSettings();
    if (hooks.filteringPageRecord && hooks.designFilters) {
        if (FilterDesign* f = hooks.filteringPageRecord()) {
            if (f->HighPassVkl || f->LowPassVkl || f->ZazorPassVkl) hooks.designFilters(*f);
        }
    }
    if (hooks.prepareAutoSaveDir) hooks.prepareAutoSaveDir(m_AutoSaveSettings.AutoSaveDir);
    accept();
}

void CConfigurationDlg::OnCancel() {
    // Without an open sheet m_kept is stale or still default, and restoring it would overwrite
    // good settings.
    if (m_open) {
        static_cast<ChannelsPageData&>(m_ChannelsDlg) = m_kept.channels;
        static_cast<BistrodeystviePageData&>(m_BistrodeystvieDlg) = m_kept.speed;
        static_cast<AutoSavePageData&>(m_AutoSaveCfgDlg) = m_kept.autoSave;
        m_HardwareRecord = m_kept.record;
        m_AutoSaveSettings = m_kept.autoSaveSettings;
        m_open = false;
        RefreshPages();
    }
    // The base version is named because the override of reject calls OnCancel, and a plain
    // reject() would recurse without end.
    QDialog::reject();
}

void CConfigurationDlg::reject() { OnCancel(); }

// The chosen path survives a failed write, so the next attempt starts from it. The file gets the
// current edits even before OK.
void CConfigurationDlg::OnSaveHardwareFile() {
    const std::string name = AskClbName(true, m_strSavePath);
    if (name.empty()) return;
    m_strSavePath = name;
    TakePages();
    BuildHardwareRecord();
    std::string error;
    if (!WriteClbFile(name, m_HardwareRecord, error)) {
        vz::ShowMessage(error, vz::MsgIcon::Exclamation);
        return;
    }
    m_strSavePath.clear();
}

void CConfigurationDlg::OnLoadHardwareFile() {
    // True only when the rights are known and denied; an unset optional compares unequal to false
    // and lets the load go on.
    if (m_administrator == false) return;
    const std::string name = AskClbName(false, m_strOpenPath);
    if (name.empty()) return;
    m_strOpenPath = name;
    // Reading into a local record keeps the pages unchanged when the file is refused. A file that
    // cannot be opened is reported on stderr only, other errors in a message.
    HardwareRecord hw;
    std::string error;
    bool openFailed = false;
    if (!ReadClbFile(name, hw, error, &openFailed)) {
        if (openFailed) {
            std::fprintf(stderr, "File could not be opened: %s\n", error.c_str());
        } else {
            vz::ShowMessage(error, vz::MsgIcon::Exclamation);
        }
        return;
    }
    ApplyHardwareRecord(hw);
}
