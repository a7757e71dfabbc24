/*
 * Builds the sheet's tabs and leaves the moving of values to m_core, adding the redraw of the
 * pages around it. The constructor loads the profile, initialises the centring page and gathers
 * the first block, and only then offers the filter record through a hook. A profile load refreshes
 * the pages that already have a window and gathers afterwards, so the block matches what they
 * show. OnOK and OnCancel both gather and save; they differ only in the number sent with finished.
 */
#include "settings/ui/systemconfigdlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/profile.h"
#include "settings/settingshooks.h"
#include "settings/ui/sheetbuttons.h"

namespace {

// Tab captions as the page templates store them.
const char* const kCentreCaption = "Центр";
const char* const kKalibrovkaCaption = "Калибровка";
const char* const kCompressCaption = "Фильтрация    ";
const char* const kPorogiCaption = "Пороги     ";
const char* const kDopChanCaption = "Доп.канал";
const char* const kVihodCaption = "Выход";
const char* const kGraduirovkaCaption = "Градуировка              ";

// The sheet whose filtering page the hardware sheet redesigns.
CSystemConfigDlg* s_filterOwner = nullptr;

// Runs in the constructor's initialiser list; the pages are declared before m_core, so they are
// already built when their addresses are taken. The mixing page is not in this list.
SheetPages MakePages(CSystemConfigDlg* d) {
    return {&d->m_CentreDlg, &d->m_KalibrovkaDlg, &d->m_CompressDlg, &d->m_PorogiDlg,
            &d->m_DopChanDlg, &d->m_VihodDlg, &d->m_GraduirovkaDlg};
}

}  // namespace

CSystemConfigDlg::CSystemConfigDlg(QWidget* parent, int firstPage)
    : QWidget(parent), m_core(MakePages(this)) {
    setWindowTitle("Настройки системы");
    setObjectName("CSystemConfigDlg");
    // The pages are members, though addTab gives them a Qt parent. They are destroyed before the
    // QWidget base deletes m_tabs, and each leaves its parent as it goes, so Qt does not delete
    // them again.
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(&m_CentreDlg, kCentreCaption);
    m_tabs->addTab(&m_KalibrovkaDlg, kKalibrovkaCaption);
    m_tabs->addTab(&m_CompressDlg, kCompressCaption);
    m_tabs->addTab(&m_PorogiDlg, kPorogiCaption);
    m_tabs->addTab(&m_DopChanDlg, kDopChanCaption);
    m_tabs->addTab(&m_VihodDlg, kVihodCaption);

    auto* row = MakeSheetButtons(this, m_buttons, "SheetButton", false);
    // "Сохранить" and "Открыть" of the sheet itself do nothing; the *.clp
    // commands are the settings frame's own buttons.
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(row);

    m_core.ClearDecimVklCopy();
    LoadFromProfile();
    // An index outside the tabs is ignored and the tab Qt selected stays current.
    if (firstPage >= 0 && firstPage < m_tabs->count()) m_tabs->setCurrentIndex(firstPage);
    // The first tab's window exists with the sheet.
    m_CentreDlg.EnsureInitialised();
    m_core.GatherSysConfig();
    // The newest sheet takes over the hook. The lambda holds `this`, so the hook must not outlive
    // the sheet; the destructor sees to that.
    s_filterOwner = this;
    vz::Hooks().filteringPageRecord = [this] { return &m_CompressDlg.filter; };
}

CSystemConfigDlg::~CSystemConfigDlg() {
    // Clears the hook only while this sheet still owns it. If sheet B was built after A,
    // destroying A leaves B's hook in place.
    if (s_filterOwner == this) {
        s_filterOwner = nullptr;
        vz::Hooks().filteringPageRecord = nullptr;
    }
}

void CSystemConfigDlg::GatherSysConfig() { m_core.GatherSysConfig(); }

SysConfiguration& CSystemConfigDlg::GetSysConfig(SysConfiguration& out) {
    return m_core.GetSysConfig(out);
}

void CSystemConfigDlg::SetSysConfig(const SysConfiguration& block, int flag) {
    m_core.SetSysConfig(block, flag, vz::Hooks().designFilters);
    // The thresholds have just been replaced, so the scheme is brought in line after the spread,
    // as LoadFromProfile also does.
    m_PorogiDlg.SchemeFollowsThresholds();
}

void CSystemConfigDlg::SaveToProfile() { m_core.SaveToProfile(vz::AppProfile()); }

void CSystemConfigDlg::LoadFromProfile() {
    m_core.LoadFromProfile(vz::AppProfile(), vz::Hooks().designFilters);
    if (m_CentreDlg.windowFlag) m_CentreDlg.SelectChannel(m_CentreDlg.selectedChannel);
    if (m_KalibrovkaDlg.windowFlag)
        m_KalibrovkaDlg.UpdatePage(m_KalibrovkaDlg.channelIndex, m_KalibrovkaDlg.method);
    if (m_CompressDlg.windowFlag) m_CompressDlg.ApplySettings(0);
    if (m_PorogiDlg.windowFlag) {
        // The page goes back to channel 0 and plane 0 before its values are redrawn, so the update
        // shows that selection.
        m_PorogiDlg.selectedChannel = m_PorogiDlg.selectedPlane = 0;
        m_PorogiDlg.UpdateThresholdValues(0);
        m_PorogiDlg.UpdateZoneValues(0);
    }
    if (m_DopChanDlg.windowFlag) m_DopChanDlg.UpdateDerivedValues();
    if (m_VihodDlg.windowFlag) m_VihodDlg.ApplySettings();
    if (m_GraduirovkaDlg.initialised) m_GraduirovkaDlg.ComputeDepth();
    m_PorogiDlg.SchemeFollowsThresholds();
    // Comes last, so that the block also takes in what the refreshes above computed.
    m_core.GatherSysConfig();
}

void CSystemConfigDlg::SetMetrologyMode(bool on) {
    // indexOf gives -1 for a page that is not a tab, so repeating the same mode neither adds nor
    // removes it twice.
    const int index = m_tabs->indexOf(&m_GraduirovkaDlg);
    if (on && index < 0) m_tabs->addTab(&m_GraduirovkaDlg, kGraduirovkaCaption);
    if (!on && index >= 0) {
        m_tabs->removeTab(index);
        // removeTab takes the page out but does not delete it; without a parent it waits as a
        // plain member until the mode is switched on again.
        m_GraduirovkaDlg.setParent(nullptr);
    }
    m_metrology = on;
}

void CSystemConfigDlg::SetAdministrator(bool administrator) {
    CSettingsPage* guarded[] = {&m_CentreDlg, &m_KalibrovkaDlg, &m_CompressDlg,
                                &m_PorogiDlg, &m_DopChanDlg,    &m_VihodDlg};
    for (CSettingsPage* page : guarded) page->SetRights(administrator);
    // The centring page's window already exists: the rights apply at once.
    m_CentreDlg.setEnabled(administrator);
}

void CSystemConfigDlg::SetCurrentZazor(double gap) {
    // The page's record and m_core both receive the gap, so the two agree.
    m_DopChanDlg.rec.CurrentZazor = gap;
    m_core.SetCurrentZazor(gap);
}

void CSystemConfigDlg::OnOK() {
    // The pages and the frame that hides after them are written at once.
    vz::ProfileBatch batch(vz::AppProfile());
    GatherSysConfig();
    SaveToProfile();
    emit finished(0);
}

void CSystemConfigDlg::OnCancel() {
    vz::ProfileBatch batch(vz::AppProfile());
    GatherSysConfig();
    SaveToProfile();
    // Sent while the batch is still open: the frame hides inside this call, and the save done by
    // hiding joins the same write.
    emit finished(1);
}

CSettingsPage* CSystemConfigDlg::ActivePage() const {
    // Null when no tab is current.
    return qobject_cast<CSettingsPage*>(m_tabs->currentWidget());
}
