/*
 * Builds the gain page's controls and keeps them in step with the page data it inherits. Handlers
 * change the data first, through Code, Text and Compensation, and UpdateControls then copies it
 * back to the controls. A gain is held twice, as a code and as shown text: typing changes only the
 * code, and the text catches up when the edit is left.
 */
#include "settings/ui/usileniedlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "settings/hardwarepagecalc.h"
#include "settings/pagevalues.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/valueedit.h"

CUsilenieDlg::CUsilenieDlg(QWidget* parent) : QWidget(parent) {
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Ток возбужденя", this), 0, 0);
    m_cbCurrent = new QComboBox(this);
    // The chosen position itself goes into current, so the order of the items matters: 30 мА is
    // kept as 3, 70 мА as 6.
    m_cbCurrent->addItems({"0 мА", "10 мА ", "20 мА", "30 мА", "40 мА", "50 мА", "70 мА", "100 мА"});
    g->addWidget(m_cbCurrent, 0, 1, 1, 2);
    const char* const names[2] = {"Канал А", "Канал В"};
    for (int c = 0; c < 2; ++c) {
        auto* box = new QGroupBox(names[c], this);
        auto* bg = new QGridLayout(box);
        bg->addWidget(new QLabel("Усиление", box), 0, 0);
        m_edGain[c] = new CValueEdit(box);
        bg->addWidget(m_edGain[c], 0, 1);
        m_spGain[c] = new CSpinButton(box);
        bg->addWidget(m_spGain[c], 0, 2);
        bg->addWidget(new QLabel("дБ", box), 0, 3);
        bg->addWidget(new QLabel("Компенсация", box), 1, 0);
        m_edCompensation[c] = new CValueEdit(box);
        bg->addWidget(m_edCompensation[c], 1, 1);
        m_spCompensation[c] = new CSpinButton(box);
        bg->addWidget(m_spCompensation[c], 1, 2);
        g->addWidget(box, 1 + c, 0, 1, 3);
        connect(m_spGain[c], &CSpinButton::stepped, this, [this, c](int s) {
            vz::StepGain(Code(c), Text(c), s);
            UpdateControls();
        });
        // Input that cannot be parsed gives code 0. Text(c) is left alone, so a refill before
        // focusLost would still carry the old text.
        connect(m_edGain[c], &QLineEdit::textEdited, this, [this, c] {
            const auto db = vz::ParseTypedValue(m_edGain[c]->text().toStdString(), false);
            Code(c) = db ? vz::ClampCode(vz::GainCodeFromDb(vz::StoredFromShown(*db))) : 0;
        });
        connect(m_edGain[c], &CValueEdit::focusLost, this, [this, c] {
            Code(c) = vz::ClampCode(Code(c));
            Text(c) = vz::GainText(Code(c));
            UpdateControls();
        });
        // Unreadable input counts as 0; the clamped number appears only once the edit is left.
        connect(m_edCompensation[c], &QLineEdit::textEdited, this, [this, c] {
            Compensation(c) = vz::ClampCode(
                vz::StoredFromShown(vz::ParseTypedValue(m_edCompensation[c]->text().toStdString(), false).value_or(0)));
        });
        connect(m_edCompensation[c], &CValueEdit::focusLost, this, [this] { UpdateControls(); });
        connect(m_spCompensation[c], &CSpinButton::stepped, this, [this, c](int s) {
            Compensation(c) = vz::ClampCode(Compensation(c) + s);
            UpdateControls();
        });
    }
    // activated comes from the user's choice only, so setCurrentIndex in UpdateControls does not
    // run this handler.
    connect(m_cbCurrent, &QComboBox::activated, this, [this](int index) { current = index; });
    UpdateControls();
}

void CUsilenieDlg::UpdateControls() {
    m_cbCurrent->setCurrentIndex(current);
    for (int c = 0; c < 2; ++c) {
        m_edGain[c]->SetShown(QString::fromStdString(Text(c)));
        m_edCompensation[c]->SetShown(QString::number(Compensation(c)));
    }
}
