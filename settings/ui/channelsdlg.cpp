/*
 * Edits the two gains, which are kept as list positions and not as factors. A choice by the
 * operator is stored at once, and TakeControls reads both lists again.
 */
#include "settings/ui/channelsdlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <algorithm>

CChannelsDlg::CChannelsDlg(QWidget* parent) : CHardwarePage(parent) {
    auto* form = new QFormLayout(this);
    m_general = new QComboBox(this);
    m_general->setObjectName("GeneralUsil");
    m_dop = new QComboBox(this);
    m_dop->setObjectName("DopUsil");
    // Position is what gets stored: "16" is item 2, so GeneralUsil becomes 2.
    for (QComboBox* box : {m_general, m_dop}) box->addItems({"1", "4", "16", "64"});
    form->addRow("Основных каналов", m_general);
    form->addRow("Дополнительного канала", m_dop);
    connect(m_general, &QComboBox::activated, this, [this](int i) { GeneralUsil = i; });
    connect(m_dop, &QComboBox::activated, this, [this](int i) { DopUsil = i; });
}

void CChannelsDlg::UpdateControls() {
    // A stored index outside 0..3 shows the nearest item; the member itself is not corrected here.
    m_general->setCurrentIndex(std::clamp(GeneralUsil, 0, 3));
    m_dop->setCurrentIndex(std::clamp(DopUsil, 0, 3));
}

void CChannelsDlg::TakeControls() {
    GeneralUsil = m_general->currentIndex();
    DopUsil = m_dop->currentIndex();
}
