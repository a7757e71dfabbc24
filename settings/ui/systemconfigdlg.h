// CSystemConfigDlg, the program-settings sheet "Настройки системы": holds
// every page of the program configuration and the sheet's configuration
// block; the only place where the configuration moves between the pages,
// the block and the profile.
//
// Threads: everything runs on the user-interface thread (the thread that
// built the sheet) except GetSysConfig, which any thread may call: on the
// user-interface thread it gathers first, other threads get the block of the
// last gather (every gather, spread and profile load publishes one).
#pragma once

#include <QWidget>
#include <optional>

#include "settings/sysconfigsheet.h"
#include "settings/ui/centredlg.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/dopchandlg.h"
#include "settings/ui/graduirovkadlg.h"
#include "settings/ui/kalibrovkadlg.h"
#include "settings/ui/porogidlg.h"
#include "settings/ui/smesidlg.h"
#include "settings/ui/vihoddlg.h"

class QPushButton;
class QTabWidget;

class CSystemConfigDlg : public QWidget {
    Q_OBJECT
public:
    // Builds the pages and the tabs, loads the program-settings sections of
    // the profile into the pages and publishes the first block.
    explicit CSystemConfigDlg(QWidget* parent = nullptr, int firstPage = 0);
    ~CSystemConfigDlg() override;

    // Pages -> the sheet's block.
    void GatherSysConfig();
    // A whole copy of the configuration; any thread.
    SysConfiguration& GetSysConfig(SysConfiguration& out);
    // The configuration without a copy (SysConfigSheetCore::CurrentSysConfig):
    // on the user-interface thread the sheet's own block, gathered now.
    const SysConfiguration& CurrentSysConfig() { return m_core.CurrentSysConfig(); }
    // A stored block replaces the configuration: spread into the pages (the
    // filters are designed again).  `flag` changes nothing.  The caller
    // refreshes the pages (CSysPropertyFrame::RefreshPages).
    void SetSysConfig(const SysConfiguration& block, int flag);
    // The program-settings sections of the application profile.
    void SaveToProfile();
    void LoadFromProfile();
    // Metrology mode ("-metr"): the graduation page as the last tab.
    void SetMetrologyMode(bool on);
    bool MetrologyMode() const { return m_metrology; }
    // The user's rights, read once at start-up: operators see the
    // calibration, filtering, thresholds, additional-channel, outputs and
    // centring pages disabled; the graduation page stays enabled.
    void SetAdministrator(bool administrator);
    // Block processing writes the gap it measured into the sheet's block.
    void SetCurrentZazor(double gap);

    // "OK" (id 3): gather, save to the profile, finished(0).
    void OnOK();
    // "Отмена" (id 4): finished(1); the pages keep their values, which are
    // gathered and saved as the sheet's window would on its destruction.
    void OnCancel();

    QTabWidget* Tabs() const { return m_tabs; }
    CSettingsPage* ActivePage() const;
    const SheetPages& Pages() const { return m_core.Pages(); }

    // Pages, in the sheet's order.
    CKalibrovkaDlg m_KalibrovkaDlg;
    CGraduirovkaDlg m_GraduirovkaDlg;
    CSmesiDlg m_SmesiDlg;
    CCentreDlg m_CentreDlg;
    CCompressDlg m_CompressDlg;
    CPorogiDlg m_PorogiDlg;
    CDopChanDlg m_DopChanDlg;
    CVihodDlg m_VihodDlg;

signals:
    // The sheet ended through "OK" (0) or "Отмена" (1).
    void finished(int result);

private:
    SysConfigSheetCore m_core;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_buttons[4] = {};
    bool m_metrology = false;
};
