/*
 * Hosts the settings sheet in an MDI sub-window and ties its showing and hiding to the profile.
 * Visibility changes pass through setVisible, which calls OnShowWindow only on a real change:
 * showing loads the pages, hiding gathers and saves them. For *.clp files a local SysConfiguration
 * block travels between the file and the sheet; after a load the pages are refreshed and gathered
 * before the displays are redrawn. The place is tracked in m_normalRect, so that a minimized or
 * maximized frame still saves its normal rectangle.
 */
#include "settings/ui/syspropertyframe.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QPushButton>
#include <cstdio>

#include "settings/filefilter.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "resources/ids_settings.h"
#include "settings/settingshooks.h"
#include "settings/storedranges.h"
#include "settings/sysconfigsheet.h"
#include "settings/ui/settingshost.h"
#include "platform/ui/hostwindow.h"
#include "settings/ui/systemconfigdlg.h"

namespace {

constexpr const char* kSection = "SysPropertyFrame";
constexpr const char* kClpFilter = "VERLUN Data Files (*.clp)|*.clp||";
// Left, top, right, bottom: 1130 - 786 = 344 wide and 450 high.
const vz::Rect kDefaultRect{786, 0, 1130, 450};

// Qt's dialogs take the pattern in parentheses, without the bar-separated part that the hooks'
// filter carries.
QString QtFilter() { return "VERLUN Data Files (*.clp)"; }

// An installed hook takes the place of the Qt dialog. A cancelled Qt dialog gives an empty name,
// which the callers take as "do nothing".
std::string AskFileName(bool save) {
    const auto& hooks = vz::Hooks();
    const auto& ask = save ? hooks.askSaveFileName : hooks.askOpenFileName;
    std::string name;
    if (ask) {
        name = ask(kClpFilter, "clp", {});
    } else {
        name = (save ? QFileDialog::getSaveFileName(nullptr, QString(), QString(), QtFilter())
                     : QFileDialog::getOpenFileName(nullptr, QString(), QString(), QtFilter()))
                   .toStdString();
    }
    // The default extension when the file name itself has none.
    return save ? vz::WithDefaultExtension(name, "clp") : name;
}

}  // namespace

CSysPropertyFrame::CSysPropertyFrame(QMdiArea* area) : QMdiSubWindow(nullptr) {
    setObjectName("CSysPropertyFrame");
    setWindowTitle("Программные настройки");
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The frame is hidden and shown again with the same sheet, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* content = new QWidget;
    m_pSheet = new CSystemConfigDlg(content, 0);
    const QSize sheetSize = m_pSheet->sizeHint();
    m_pSheet->setGeometry(0, 0, sheetSize.width(), sheetSize.height());
    // The buttons start right at the sheet's lower edge. For a sheet 400 high they take 400 to 424
    // and the content ends at 435.
    const int h = sheetSize.height();
    m_pSaveButton = new QPushButton("Сохранить", content);
    m_pSaveButton->setObjectName("SysParamsSave");
    m_pSaveButton->setGeometry(60, h, 80, 24);
    m_pLoadButton = new QPushButton("Открыть", content);
    m_pLoadButton->setObjectName("SysParamsLoad");
    m_pLoadButton->setGeometry(200, h, 80, 24);
    content->setFixedSize(sheetSize.width(), h + 35);
    setWidget(content);
    connect(m_pSaveButton, &QPushButton::clicked, this, [this] { OnSaveSysParams(); });
    connect(m_pLoadButton, &QPushButton::clicked, this, [this] { OnLoadSysParams(); });
    // After "OK" or "Отмена" of the sheet the frame hides.
    connect(m_pSheet, &CSystemConfigDlg::finished, this, [this](int) { hide(); });

    // The area becomes the parent before the place is restored, because a child's geometry counts
    // from its parent. adjustSize gives the frame a usable size in case the stored rectangle is
    // refused.
    if (area) area->addSubWindow(this);
    adjustSize();
    RestorePosition();
}

// Saves once more, as the frame may be destroyed while still shown. The sheet can still be used
// here: Qt deletes child widgets later, in the base destructor.
CSysPropertyFrame::~CSysPropertyFrame() {
    vz::ProfileBatch batch(vz::AppProfile());
    SavePosition();
    if (m_pSheet) {
        m_pSheet->GatherSysConfig();
        m_pSheet->SaveToProfile();
    }
}

void CSysPropertyFrame::setVisible(bool visible) {
    QMdiSubWindow::setVisible(visible);
    // show() and hide() both arrive here and may repeat the current state; comparing with m_shown
    // keeps a second hide() from saving again.
    if (visible != m_shown) {
        m_shown = visible;
        OnShowWindow(visible);
    }
}

void CSysPropertyFrame::OnShowWindow(bool show) {
    vz::ProfileBatch batch(vz::AppProfile());  // the flag and the sheet are written at once
    vz::AppProfile().WriteInt("MainFrame", "SysPropFrameOpened", show ? 1 : 0);
    if (!m_pSheet) return;
    if (show) {
        m_pSheet->LoadFromProfile();
    } else {
        m_pSheet->GatherSysConfig();
        m_pSheet->SaveToProfile();
    }
}

void CSysPropertyFrame::closeEvent(QCloseEvent* event) {
    SavePosition();
    hide();
    // Ignoring the event tells Qt that the window was not closed; it is only hidden, and hide()
    // has already saved the pages.
    event->ignore();
}

void CSysPropertyFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    // Qt also reports the minimized and maximized geometry here; skipping those keeps the last
    // normal place.
    if (!isMinimized() && !isMaximized()) m_normalRect = geometry();
}

void CSysPropertyFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    if (!isMinimized() && !isMaximized()) m_normalRect = geometry();
}

void CSysPropertyFrame::SavePosition() {
    vz::ProfileBatch batch(vz::AppProfile());  // the window's keys are written at once
    const QRect r = m_normalRect.isValid() ? m_normalRect : geometry();
    // The right and bottom edges are built from the size because QRect::right() is left + width -
    // 1. With left 786 and width 344 this stores 1130; right() would give 1129 and the frame would
    // shrink by a pixel with each save and restore.
    vz::WriteProfileRect(vz::Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                         kSection, "Rectangle");
    // The same numbers that ShowAsRestored reads: 1 normal, 2 minimized, 3 maximized.
    const int state = isMaximized() ? 3 : isMinimized() ? 2 : 1;
    vz::AppProfile().WriteInt(kSection, "WinState", state);
}

void CSysPropertyFrame::RestorePosition() {
    vz::Rect r;
    vz::GetProfileRect(r, kSection, "Rectangle", kDefaultRect);
    // A rectangle without area cannot be a place: the frame keeps its own.
    if (r.right - r.left <= 0 || r.bottom - r.top <= 0) {
        vz::ShowMessage("Невозможно восстановить позицию окна Программные настройки",
                        vz::MsgIcon::Information);
        return;
    }
    // The frame never gets smaller than its sheet and buttons need, so that
    // nothing of them is cut off; within the main window's client area as
    // far as that allows.
    if (vz::SettingsHost* host = vz::FindHost<vz::SettingsHost>()) {
        host->PlaceAtStoredRect(*this, r, sizeHint());
    } else {
        // Without a host only the size is corrected: a stored 300 by 200 with a size hint of 344
        // by 450 opens at 344 by 450.
        setGeometry(QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top).expandedTo(sizeHint())));
    }
    // Taken directly, since Qt holds back the move and resize events of a hidden widget until it
    // is shown.
    m_normalRect = geometry();
}

void CSysPropertyFrame::ShowAsRestored() {
    switch (vz::InStoredRange(vz::AppProfile().GetInt(kSection, "WinState", 1), vz::kShowStateRange, 1)) {
        case 0: hide(); break;
        case 2: showMinimized(); break;
        case 3: showMaximized(); break;
        default: showNormal(); break;
    }
}

void CSysPropertyFrame::OnSaveSysParams() {
    const std::string name = AskFileName(true);
    if (name.empty() || !m_pSheet) return;
    SysConfiguration block;
    // On the user-interface thread this gathers the pages first, so the file gets what they hold
    // now, not what was last saved.
    m_pSheet->GetSysConfig(block);
    std::string error;
    if (!WriteClpFile(name, block, error)) vz::ShowMessage(error, vz::MsgIcon::Exclamation);
}

void CSysPropertyFrame::SetAdministrator(bool administrator) {
    m_administrator = administrator;
    if (m_pSheet) m_pSheet->SetAdministrator(administrator);
    m_pLoadButton->setEnabled(administrator);
}

void CSysPropertyFrame::OnLoadSysParams() {
    // An unset optional does not equal false, so loading is refused only once the rights are known
    // to be an operator's.
    if (m_administrator == false) return;
    const std::string name = AskFileName(false);
    if (name.empty() || !m_pSheet) return;
    SysConfiguration block;
    std::string error;
    bool openFailed = false;
    // The file is read into a local block, so a failed read leaves the pages as they were. A file
    // that cannot be opened is reported on stderr only; other errors show a message.
    if (!ReadClpFile(name, block, error, &openFailed)) {
        if (openFailed) {
            std::fprintf(stderr, "File could not be opened: %s\n", error.c_str());
        } else {
            vz::ShowMessage(error, vz::MsgIcon::Exclamation);
        }
        return;
    }
    m_pSheet->SetSysConfig(block, 1);
    RefreshAfterLoad();
    const auto& hooks = vz::Hooks();
    if (hooks.redrawUnwrappers) hooks.redrawUnwrappers(0, 1);
}

// Brings the pages in line with a block just spread into them. Pages whose window does not exist
// yet are skipped; the centring page needs no check because the sheet's constructor initialises
// it. The closing gather takes what the refresh left in the pages back into the block.
void CSysPropertyFrame::RefreshAfterLoad() {
    CSystemConfigDlg& s = *m_pSheet;
    s.m_CentreDlg.SelectChannel(s.m_CentreDlg.selectedChannel);
    if (s.m_KalibrovkaDlg.windowFlag)
        s.m_KalibrovkaDlg.UpdatePage(s.m_KalibrovkaDlg.channelIndex, s.m_KalibrovkaDlg.method);
    if (s.m_SmesiDlg.windowFlag) {
        s.m_SmesiDlg.LoadMixToControls();
        s.m_SmesiDlg.RefreshMixTable();
    }
    if (s.m_CompressDlg.windowFlag) s.m_CompressDlg.ApplySettings(0);
    if (s.m_PorogiDlg.windowFlag) {
        s.m_PorogiDlg.UpdateThresholdValues(0);
        s.m_PorogiDlg.UpdateZoneValues(0);
    }
    if (s.m_DopChanDlg.windowFlag) s.m_DopChanDlg.UpdateDerivedValues();
    if (s.m_VihodDlg.windowFlag) s.m_VihodDlg.ApplySettings();
    s.GatherSysConfig();
}

// Differs from RefreshAfterLoad in that it checks the centring page too, passes 1 to the filtering
// page and leaves the additional-channel page alone.
void CSysPropertyFrame::RefreshPages() {
    if (!m_pSheet) return;
    CSystemConfigDlg& s = *m_pSheet;
    if (s.m_CentreDlg.windowFlag) s.m_CentreDlg.SelectChannel(s.m_CentreDlg.selectedChannel);
    if (s.m_KalibrovkaDlg.windowFlag)
        s.m_KalibrovkaDlg.UpdatePage(s.m_KalibrovkaDlg.channelIndex, s.m_KalibrovkaDlg.method);
    if (s.m_SmesiDlg.windowFlag) {
        s.m_SmesiDlg.LoadMixToControls();
        s.m_SmesiDlg.RefreshMixTable();
    }
    if (s.m_CompressDlg.windowFlag) s.m_CompressDlg.ApplySettings(1);
    if (s.m_PorogiDlg.windowFlag) {
        s.m_PorogiDlg.UpdateThresholdValues(0);
        s.m_PorogiDlg.UpdateZoneValues(0);
    }
    if (s.m_VihodDlg.windowFlag) s.m_VihodDlg.ApplySettings();
    s.GatherSysConfig();
}

void CSysPropertyFrame::ApplySettings() {
    const auto& hooks = vz::Hooks();
    if (!hooks.isAnalysisMode || !hooks.isAnalysisMode()) return;
    // True only with the board stopped and no file opened: a recording opened from a file is
    // processed again even though the board stands still. The redraw below runs in either case.
    const bool nothingRecorded = hooks.boardStopped && hooks.boardStopped() &&
                                 !(hooks.openedFromFile && hooks.openedFromFile());
    // Analysis hook: the main frame's ProcessRecord and the time sweep's
    // CTimeUnwrapper::CompressData(0), installed by the main frame.
    if (!nothingRecorded && m_bReprocess == 1 && hooks.processRecordAgain) hooks.processRecordAgain();
    if (hooks.redrawUnwrappers) {
        hooks.redrawUnwrappers(0, 1);
        hooks.redrawUnwrappers(5, 0);
    }
}
