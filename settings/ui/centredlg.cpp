/*
 * Edits a centre point and an offset point for each channel and can compute the centres from the
 * current signal. SelectChannel turns the stored points of a channel into shown numbers, and
 * UpdateControls writes those into the edits. Offsets typed or stepped go straight into smesh and
 * are passed on with Apply, while resets and centring store their points, redraw and end with
 * Finish. Centring has two stages: ComputeCentre works out a result without storing it, and the
 * caller stores it only if it was not refused.
 */
#include "settings/ui/centredlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "settings/centring.h"
#include "settings/hardwarerecord.h"
#include "settings/pagevalues.h"
#include "settings/settingshooks.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "settings/ui/valueedit.h"

namespace {
constexpr const char* kOutOfRange = "Сигнал выходит за границы диапазона. Центрирование невозможно";

int ChannelCount(int kind, int fallback) {
    // A hook that is set decides the count; the fallback serves only when there is none.
    const auto& count = vz::Hooks().channelCount;
    return count ? count(kind) : fallback;
}
}  // namespace

CCentreDlg::CCentreDlg(QWidget* parent) : CSettingsPage(parent) {
    auto* layout = new QGridLayout(this);
    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(new QLabel("Канал", this));
    m_cbChannel = new QComboBox(this);
    m_cbChannel->setObjectName("Channel");
    // The list shows numbers from 1 while the arrays count from 0, so item "1" stands for index 0.
    // OnInitDialog replaces this first filling.
    for (int i = 1; i <= 15; ++i) m_cbChannel->addItem(QString::number(i));
    channelRow->addWidget(m_cbChannel);
    channelRow->addStretch(1);
    layout->addLayout(channelRow, 0, 0, 1, 2);

    auto* centreGroup = new QGroupBox("Центр", this);
    auto* cg = new QGridLayout(centreGroup);
    m_edCentreX = AddEdit(cg, 0, 0, "X", "CentreX");
    m_edCentreY = AddEdit(cg, 1, 0, "Y", "CentreY");
    // The centre is display only: it changes through centring and reset, not by typing.
    m_edCentreX->setEnabled(false);
    m_edCentreY->setEnabled(false);
    layout->addWidget(centreGroup, 1, 0, 2, 1);

    auto* centring = new QGroupBox("Центрирование", this);
    auto* ng = new QGridLayout(centring);
    m_btCentreCurrent = AddButton(ng, 0, 0, "Тек.", "CentreCurrent");
    m_btCentreAll = AddButton(ng, 0, 1, "Всё", "CentreAll");
    layout->addWidget(centring, 1, 1);
    auto* reset = new QGroupBox("Сброс", this);
    auto* rg = new QGridLayout(reset);
    m_btResetCurrent = AddButton(rg, 0, 0, "Тек.", "ResetCurrent");
    m_btResetAll = AddButton(rg, 0, 1, "Всё", "ResetAll");
    layout->addWidget(reset, 2, 1);

    auto* smeshGroup = new QGroupBox("Смещение", this);
    auto* sg = new QGridLayout(smeshGroup);
    m_edSmeshX = AddEdit(sg, 0, 0, "X", "SmeshX", &m_spSmeshX);
    m_edSmeshY = AddEdit(sg, 1, 0, "Y", "SmeshY", &m_spSmeshY);
    layout->addWidget(smeshGroup, 3, 0);
    auto* smeshReset = new QGroupBox("Сброс", this);
    auto* sr = new QGridLayout(smeshReset);
    m_btSmeshResetCurrent = AddButton(sr, 0, 0, "Тек.", "SmeshResetCurrent");
    m_btSmeshResetAll = AddButton(sr, 0, 1, "Всё", "SmeshResetAll");
    layout->addWidget(smeshReset, 3, 1);
    layout->setRowStretch(4, 1);

    // The activated signal comes from the operator's choice alone, so setCurrentIndex in
    // UpdateControls does not call this handler again. selectedChannel must be set before
    // SelectChannel, whose redraw puts the list back on selectedChannel.
    connect(m_cbChannel, &QComboBox::activated, this, [this](int index) {
        UpdateControls();
        selectedChannel = index;
        SelectChannel(selectedChannel);
    });
    connect(m_btCentreCurrent, &QPushButton::clicked, this, [this] { OnCentreCurrent(); });
    connect(m_btCentreAll, &QPushButton::clicked, this, [this] { OnCentreAll(); });
    connect(m_btResetCurrent, &QPushButton::clicked, this, [this] {
        const int c = ListSelection();
        centre[c] = CfgPoint{};
        SelectChannel(c);
        Finish();
    });
    connect(m_btResetAll, &QPushButton::clicked, this, [this] {
        // The loop covers 16 entries whatever number of channels the list shows.
        for (int c = 0; c < 16; ++c) centre[c] = CfgPoint{};
        SelectChannel(selectedChannel);
        Finish();
    });
    connect(m_btSmeshResetCurrent, &QPushButton::clicked, this, [this] {
        const int c = ListSelection();
        smesh[c] = CfgPoint{};
        SelectChannel(c);
        Finish();
    });
    connect(m_btSmeshResetAll, &QPushButton::clicked, this, [this] {
        for (int c = 0; c < 16; ++c) smesh[c] = CfgPoint{};
        SelectChannel(ListSelection());
        Finish();
    });
    connect(m_edSmeshX, &QLineEdit::textEdited, this, [this] { OnSmeshChanged(false); });
    connect(m_edSmeshY, &QLineEdit::textEdited, this, [this] { OnSmeshChanged(true); });
    connect(m_edSmeshX, &CValueEdit::focusLost, this, [this] { OnSmeshLeft(false); });
    connect(m_edSmeshY, &CValueEdit::focusLost, this, [this] { OnSmeshLeft(true); });
    connect(m_spSmeshX, &CSpinButton::stepped, this, [this](int s) { OnSmeshSpin(false, s); });
    connect(m_spSmeshY, &CSpinButton::stepped, this, [this](int s) { OnSmeshSpin(true, s); });
}

void CCentreDlg::OnInitDialog() {
    const int n = MainFrame() ? ChannelCount(2, 15) : 15;
    m_cbChannel->clear();
    for (int i = 1; i <= n; ++i) m_cbChannel->addItem(QString::number(i));
    // With 8 channels a remembered index of 12 becomes 7. With none the index is 0 and the list
    // has no current item. The list is filled before SelectChannel because UpdateControls compares
    // the index with the item count.
    selectedChannel = n > 0 ? std::clamp(selectedChannel, 0, n - 1) : 0;
    m_cbChannel->setCurrentIndex(n > 0 ? selectedChannel : -1);
    SelectChannel(selectedChannel);
    windowFlag = 1;
}

void CCentreDlg::showEvent(QShowEvent* event) {
    CSettingsPage::showEvent(event);
    SelectChannel(selectedChannel);
}

void CCentreDlg::hideEvent(QHideEvent* event) {
    CSettingsPage::hideEvent(event);
    SelectChannel(selectedChannel);
}

int CCentreDlg::ListSelection() const {
    const int index = m_cbChannel->currentIndex();
    // An empty list reports -1, and then the remembered channel is used.
    return std::clamp(index < 0 ? selectedChannel : index, 0, 16);
}

void CCentreDlg::SelectChannel(int c) {
    c = std::clamp(c, 0, 16);
    // The shown centre is four times the stored value over 1000: a stored x of 1250 gives centreX
    // 1.25 and is shown as 5. selectedChannel is left alone here.
    centreX = centre[c].x / 1000.0;
    centreY = centre[c].y / 1000.0;
    centreXText = vz::RoundShown(4 * centreX, 3);
    centreYText = vz::RoundShown(4 * centreY, 3);
    smeshXText = vz::ShownFromMv(smesh[c].x);
    smeshYText = vz::ShownFromMv(smesh[c].y);
    UpdateControls();
}

void CCentreDlg::UpdateControls() {
    // The edits are null until the constructor has made them, so an earlier call does nothing.
    if (!m_edCentreX) return;
    if (selectedChannel < m_cbChannel->count()) m_cbChannel->setCurrentIndex(selectedChannel);
    m_edCentreX->SetShown(Num(centreXText, 3));
    m_edCentreY->SetShown(Num(centreYText, 3));
    m_edSmeshX->SetShown(Num(smeshXText, 3));
    m_edSmeshY->SetShown(Num(smeshYText, 3));
}

// ----- the offset edits -----

void CCentreDlg::OnSmeshChanged(bool y) {
    double& shown = y ? smeshYText : smeshXText;
    // Text that does not parse counts as 0. The value is stored with no limit and the edit is not
    // redrawn, so typing is not disturbed; OnSmeshLeft applies the limits later.
    shown = vz::ParseTypedValue(TextOf(y ? m_edSmeshY : m_edSmeshX), true).value_or(0);
    CfgPoint& p = smesh[ListSelection()];
    (y ? p.y : p.x) = vz::MvFromShown(shown);
    Apply();
}

void CCentreDlg::OnSmeshLeft(bool y) {
    double& shown = y ? smeshYText : smeshXText;
    // A typed 25 is brought back to 20 when the edit loses the focus, then stored and redrawn. A
    // value within -20..20 was already stored while typing, so nothing is left to do.
    if (shown > 20 || shown < -20) {
        shown = std::clamp(shown, -20.0, 20.0);
        CfgPoint& p = smesh[ListSelection()];
        (y ? p.y : p.x) = vz::MvFromShown(shown);
        UpdateControls();
        Apply();
    }
}

void CCentreDlg::OnSmeshSpin(bool y, int step) {
    double& shown = y ? smeshYText : smeshXText;
    // One step is 0.1, and from 19.95 a step up stops at 20. Rounding removes binary residue, such
    // as 0.30000000000000004 after three steps from 0.
    shown = vz::RoundShown(std::clamp(shown + 0.1 * step, -20.0, 20.0), 3);
    CfgPoint& p = smesh[ListSelection()];
    (y ? p.y : p.x) = vz::MvFromShown(shown);
    UpdateControls();
    Apply();
}

// ----- automatic centring -----

CCentreDlg::Computed CCentreDlg::ComputeCentre(int c) {
    Computed out;
    // The present centre is the starting point and also the answer when there is no host, settings
    // frame or sheet. That case is not a refusal, so the caller stores the same centre again.
    out.centre = centre[std::clamp(c, 0, 16)];
    vz::SettingsHost* f = MainFrame();
    CSysPropertyFrame* settings = f ? f->SettingsFrame() : nullptr;
    if (!f || !settings || !settings->Sheet()) return out;
    // A local copy: the gap coefficient changed below does not alter the sheet's own settings.
    SysConfiguration cfg{};
    settings->Sheet()->GetSysConfig(cfg);
    const int m = ChannelCount(1, 16);
    const int dop = vz::DopChanPairIndex(m);
    const bool analysis = f->InAnalysisMode();
    CAcquisition* acquisition = f->AcquisitionObject();
    // The gap correction needs both the switch in the settings and the additional channel in the
    // board record.
    const bool correction = cfg.DopChan.DopVklKorr && acquisition && acquisition->m_BoardRecord.DopChan;

    QPoint p;
    // Gap coefficients are in thousandths, so 1250 gives a factor of 1.25. Without correction the
    // factor stays 1.
    double gapFactor = 1.0;
    if (!analysis) {
        // Outside analysis mode the point comes from the host's current channel values. In
        // analysis it is the target point if one is set, otherwise the sample at the sweep marker.
        p = f->ChannelPoint(c);
        if (correction) gapFactor = f->CorrectGap(f->ChannelPoint(dop).y()) / 1000.0;
    } else if (target.x != -5 || target.y != -5) {
        // Only the pair (-5, -5) means that no target is set; (-5, 3) is still used.
        p = QPoint(target.x, target.y);
        if (correction) gapFactor = cfg.DopChan.GapKorrKoef / 1000.0;
    } else {
        const int64_t frameIndex = f->SweepMarkerFrame();
        SamplePair s{};
        if (acquisition) s = acquisition->ReadTempSamples(vz::FrameValueIndex(frameIndex, m, c), 0);
        // The coefficient must be settled before RotatedChannel receives cfg: neutral 1000 first,
        // then the value from the additional channel's sample at the same frame if correction is
        // on.
        cfg.DopChan.GapKorrKoef = 1000;
        if (correction && acquisition) {
            const SamplePair g = acquisition->ReadTempSamples(vz::FrameValueIndex(frameIndex, m, dop), 1);
            cfg.DopChan.GapKorrKoef = f->CorrectGap(g.y);
        }
        p = f->RotatedChannel(s.x, s.y, c, cfg);
        if (correction) gapFactor = cfg.DopChan.GapKorrKoef / 1000.0;
    }
    const bool listed = c < ChannelCount(2, 15);
    const vz::CentringResult r = vz::CentreOnPoint(out.centre, p.x(), p.y(), cfg, c, gapFactor, listed);
    out.refused = r.outOfRange;
    // The centre is filled in even on a refusal, so callers must look at refused first.
    out.centre = r.centre;
    return out;
}

void CCentreDlg::Refuse() {
    // Callers come here before storing any new centre, so a refusal leaves the points as they
    // were.
    if (vz::SettingsHost* f = MainFrame()) f->EndProgress();
    vz::ShowMessage(kOutOfRange, vz::MsgIcon::Stop);
}

bool CCentreDlg::CentreChannel() {
    const int c = std::clamp(selectedChannel, 0, 15);
    // Only the array entry is changed on success; redrawing and Finish are left to the caller, as
    // OnCentreCurrent does.
    const Computed r = ComputeCentre(c);
    if (r.refused) {
        Refuse();
        return false;
    }
    centre[c] = r.centre;
    return true;
}

void CCentreDlg::OnCentreCurrent() {
    if (!CentreChannel()) return;  // refused: the page stays as it is
    SelectChannel(selectedChannel);
    Finish();
}

void CCentreDlg::OnCentreAll() {
    // Every channel is computed first: one saturated channel refuses the
    // whole centring, so that nothing is centred halfway.
    const int n = std::clamp(ChannelCount(2, 15), 0, 16);
    std::vector<CfgPoint> centres;
    for (int c = 0; c < n; ++c) {
        const Computed r = ComputeCentre(c);
        if (r.refused) {
            Refuse();
            return;
        }
        centres.push_back(r.centre);
    }
    // Reached only when no channel was refused. If the sixth of 8 channels is refused, the five
    // results already collected are dropped with the vector.
    for (int c = 0; c < n; ++c) centre[c] = centres[static_cast<size_t>(c)];
    SelectChannel(selectedChannel);
    Finish();
}
