/*
 * Asks for one measured point, a defect depth and a signal phase, for a graduation curve. Typing
 * and spin steps write straight into the members, limited to their ranges, and ShowFields turns
 * the members back into text. The members therefore change before OK is pressed, and a caller has
 * to look at the dialog's result before using them.
 */
#include "settings/ui/insertgradpointdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

#include "platform/numtext.h"
#include "settings/gradfit.h"
#include "settings/pagevalues.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/valueedit.h"

CInsertGradPointDlg::CInsertGradPointDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Добавить измерение");
    setObjectName("CInsertGradPointDlg");
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Тип дефекта", this), 0, 0);
    m_cbType = new QComboBox(this);
    m_cbType->addItem("Наружный (Н)");
    g->addWidget(m_cbType, 0, 1, 1, 2);
    g->addWidget(new QLabel("Глубина дефекта", this), 1, 0);
    m_edDepth = new CValueEdit(this);
    m_edDepth->setObjectName("Depth");
    g->addWidget(m_edDepth, 1, 1);
    m_spDepth = new CSpinButton(this);
    g->addWidget(m_spDepth, 1, 2);
    g->addWidget(new QLabel("Фаза сигнала", this), 2, 0);
    m_edPhase = new CValueEdit(this);
    m_edPhase->setObjectName("Phase");
    g->addWidget(m_edPhase, 2, 1);
    m_spPhase = new CSpinButton(this);
    g->addWidget(m_spPhase, 2, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    g->addWidget(buttons, 3, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_edDepth, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int typed = vz::DepthTenthsFromText(t.toStdString());
        // Depth is held in tenths of a millimetre, so the range is 0 to 10 mm. A typed 125 tenths
        // becomes 100, and because the two differ the field is rewritten immediately.
        depth = std::clamp(typed, 0, 100);
        // A clamp shows at once; otherwise the text is rewritten on leaving.
        if (depth != typed) m_edDepth->ShowNow(QString::fromStdString(vz::FormatFixed(depth * 0.1, 1)));
    });
    connect(m_edDepth, &CValueEdit::focusLost, this, [this] { ShowFields(); });
    connect(m_edPhase, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Takes the integer at the start of the text and limits it, so 200 is stored as 180.
        phase = std::clamp(vz::LeadingInteger(t.toStdString()), 0, 180);
    });
    connect(m_spDepth, &CSpinButton::stepped, this, [this](int s) {
        // One unit of step is 0.1 mm; at either end of the range further steps have no effect.
        depth = std::clamp(depth + s, 0, 100);
        ShowFields();
    });
    connect(m_spPhase, &CSpinButton::stepped, this, [this](int s) {
        phase = std::clamp(phase + s, 0, 180);
        ShowFields();
    });
    connect(m_cbType, &QComboBox::activated, this, [this](int i) { typeIndex = i; });
    // Gives the fields their starting text from the members' initial values.
    ShowFields();
}

// Rewrites both fields together, so a step on one also brings the other to its stored value.
void CInsertGradPointDlg::ShowFields() {
    m_edDepth->SetShown(QString::fromStdString(vz::FormatFixed(depth * 0.1, 1)));
    m_edPhase->SetShown(QString::number(phase));
}
