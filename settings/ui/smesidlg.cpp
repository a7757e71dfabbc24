/*
 * Lets the user edit three channel mixes and turn the current one into a made mix. Each mix has
 * two records: `edited` follows the controls, `made` is what the table shows. The handlers put
 * input into the page fields (coefficient, shift, mainSelection, auxSelection) and into `edited`,
 * and UpdateControls writes the fields back to the controls. OnCreate carries the fields, or
 * figures computed by AutoMix, into `made`; OnDelete resets that record. Gains are stored in
 * thousandths, so 1000 reads as 1.0.
 */
#include "settings/ui/smesidlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "platform/message.h"
#include "platform/numtext.h"
#include "settings/automix.h"
#include "settings/pagevalues.h"
#include "settings/settingshooks.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/valueedit.h"

namespace {
const char* const kHeader[] = {"Смесь", "Осн.канал", "Доп.канал", "    Коэф.", "    Сдвиг"};
const char* const kRows[] = {"С1", "С2", "С3"};  // Cyrillic С
const char* const kNotMade = "      ---";
}  // namespace

CSmesiDlg::CSmesiDlg(QWidget* parent) : CSettingsPage(parent) {
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Режим", this), 0, 0);
    m_cbMode = new QComboBox(this);
    m_cbMode->addItems({"Контроль", "Анализ"});
    g->addWidget(m_cbMode, 0, 1);
    g->addWidget(new QLabel("Смесь", this), 1, 0);
    m_cbMix = new QComboBox(this);
    m_cbMix->setObjectName("Mix");
    m_cbMix->addItems({"C1", "C2", "C3"});  // Latin C
    g->addWidget(m_cbMix, 1, 1);
    m_btCreate = AddButton(g, 1, 2, "Создать", "Create");
    m_btDelete = AddButton(g, 1, 3, "Удалить", "Delete");
    const QStringList channels = {"нет", "1", "2", "3", "4"};
    g->addWidget(new QLabel("Основной канал", this), 2, 0);
    m_cbMain = new QComboBox(this);
    m_cbMain->setObjectName("MainChannel");
    m_cbMain->addItems(channels);
    g->addWidget(m_cbMain, 2, 1);
    g->addWidget(new QLabel("Дополнительный канал", this), 3, 0);
    m_cbAux = new QComboBox(this);
    m_cbAux->setObjectName("AuxChannel");
    m_cbAux->addItems(channels);
    g->addWidget(m_cbAux, 3, 1);
    m_edKoef = AddEdit(g, 4, 0, "Коэфициент", "Koef", &m_spKoef);
    m_edShift = AddEdit(g, 5, 0, "Сдвиг", "Shift", &m_spShift);
    m_chAuto = AddCheck(g, 6, 0, "Автоматически", "Automatic", 2);
    m_btReset = AddButton(g, 6, 2, "Сброс", "Reset");
    // Row 0 carries the captions in place of Qt's hidden header, so mix r sits in row r + 1 and
    // its values in columns 1 to 4.
    m_grid = new QTableWidget(4, 5, this);
    m_grid->setObjectName("MixTable");
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumHeight(4 * 26);
    g->addWidget(m_grid, 7, 0, 1, 4);
    for (int c = 0; c < 5; ++c) m_grid->setItem(0, c, new QTableWidgetItem(kHeader[c]));
    for (int r = 0; r < 3; ++r) {
        m_grid->setItem(r + 1, 0, new QTableWidgetItem(kRows[r]));
        WriteRow(r);
    }
    m_grid->resizeColumnsToContents();

    // `activated` fires on the user's choice and not on setCurrentIndex, so UpdateControls can set
    // the three lists without running these handlers again.
    connect(m_cbMix, &QComboBox::activated, this, [this](int index) {
        currentMix = std::clamp(index, 0, 2);
        LoadMixToControls();
    });
    connect(m_cbMain, &QComboBox::activated, this, [this](int index) {
        // The list index is the channel number itself: "нет" is 0 and "1" to "4" are 1 to 4.
        edited[currentMix].mainChannel = static_cast<uint8_t>(index);
        mainSelection = index;
        UpdateControls();
    });
    connect(m_cbAux, &QComboBox::activated, this, [this](int index) {
        edited[currentMix].auxChannel = static_cast<uint8_t>(index);
        auxSelection = index;
        UpdateControls();
    });
    connect(m_edKoef, &QLineEdit::textEdited, this, [this] {
        // While typing, the field keeps the raw number and only the record gets the limited one,
        // so the text is not rewritten under the cursor. Typing 45 leaves coefficient at 45 and
        // stores the gain for 30.0; text that gives no value counts as 0.001.
        coefficient = vz::ParseTypedValue(TextOf(m_edKoef), false).value_or(0.001);
        edited[currentMix].koef = vz::GainFromShown(std::clamp(coefficient, 0.001, 30.0));
    });
    connect(m_edKoef, &CValueEdit::focusLost, this, [this] {
        // Leaving the edit brings the field itself into range: a typed 45 becomes 30.0 and is
        // shown so. A value already in range is not redrawn.
        const double clamped = std::clamp(coefficient, 0.001, 30.0);
        if (clamped != coefficient) {
            coefficient = clamped;
            UpdateControls();
        }
        edited[currentMix].koef = vz::GainFromShown(coefficient);
    });
    connect(m_spKoef, &CSpinButton::stepped, this, [this](int step) {
        // One step is 0.001, so 1.5 goes to 1.501; at 30.0 a step up stays at 30.0.
        coefficient = vz::RoundShown(std::clamp(coefficient + step / 1000.0, 0.001, 30.0), 3);
        edited[currentMix].koef = vz::GainFromShown(coefficient);
        UpdateControls();
    });
    connect(m_edShift, &QLineEdit::textEdited, this, [this] {
        // As with the coefficient, an out-of-range number stays in the field until focus leaves:
        // 200 is kept in shift while the record gets 180. Text that gives no value counts as 0.
        shift = vz::StoredFromShown(vz::ParseTypedValue(TextOf(m_edShift), true).value_or(0));
        edited[currentMix].shift = std::clamp(shift, -180, 180);
    });
    connect(m_edShift, &CValueEdit::focusLost, this, [this] {
        const int32_t clamped = std::clamp(shift, -180, 180);
        if (clamped != shift) {
            shift = clamped;
            UpdateControls();
        }
        edited[currentMix].shift = shift;
    });
    connect(m_spShift, &CSpinButton::stepped, this, [this](int step) {
        shift = std::clamp(shift + step, -180, 180);
        edited[currentMix].shift = shift;
        UpdateControls();
    });
    connect(m_btReset, &QPushButton::clicked, this, [this] {
        // Only the edited record is reset, to shift 0 and gain 1.0; its channels stay, and the
        // table row keeps the made mix until OnCreate runs.
        edited[currentMix].shift = 0;
        edited[currentMix].koef = 1000;
        LoadMixToControls();
    });
    connect(m_chAuto, &QCheckBox::clicked, this, [this] {
        // The flag is flipped here and the box is then set from it. setChecked does not emit
        // `clicked`, so this does not toggle back.
        automatic = automatic ? 0 : 1;
        UpdateControls();
    });
    connect(m_btCreate, &QPushButton::clicked, this, [this] { OnCreate(); });
    connect(m_btDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
}

void CSmesiDlg::OnInitDialog() {
    m_cbMode->setCurrentIndex(0);
    m_cbMain->setCurrentIndex(mainSelection);
    m_cbAux->setCurrentIndex(auxSelection);
    m_cbMix->setCurrentIndex(currentMix);
    RefreshMixTable();
    LoadMixToControls();
    // Set last: the settings frame refreshes this page only when windowFlag is set, so by then the
    // controls and the table are filled.
    windowFlag = 1;
}

void CSmesiDlg::UpdateControls() {
    // Without the edits there is nothing to write to, so a call before they are made returns at
    // once.
    if (!m_edKoef) return;
    // The clamps only protect the list indices; the fields themselves stay as they are.
    m_cbMix->setCurrentIndex(std::clamp(currentMix, 0, 2));
    m_cbMain->setCurrentIndex(std::clamp(mainSelection, 0, 4));
    m_cbAux->setCurrentIndex(std::clamp(auxSelection, 0, 4));
    m_edKoef->SetShown(Num(coefficient, 3));
    m_edShift->SetShown(QString::number(shift));
    m_chAuto->setChecked(automatic);
    // In automatic mode the coefficient and shift come from AutoMix, so typing into them is
    // locked.
    m_edKoef->setEnabled(!automatic);
    m_edShift->setEnabled(!automatic);
}

void CSmesiDlg::LoadMixToControls() {
    const MixRecord& m = edited[currentMix];
    shift = m.shift;
    coefficient = m.koef / 1000.0;
    mainSelection = m.mainChannel;
    auxSelection = m.auxChannel;
    UpdateControls();
}

// Shows the made record of one mix in its row. The first call, from the constructor, finds no
// items and creates them; later calls only replace the text. A mix not marked created shows dashes
// whatever numbers its record holds.
void CSmesiDlg::WriteRow(int mix) {
    if (!m_grid) return;
    const MixRecord& m = made[mix];
    const QString cells[4] = {QString::number(m.mainChannel), QString::number(m.auxChannel),
                              QString::fromStdString(vz::FormatFixed(m.koef / 1000.0, 3)), QString::number(m.shift)};
    for (int c = 1; c <= 4; ++c) {
        const QString text = m.created ? cells[c - 1] : QString(kNotMade);
        if (QTableWidgetItem* item = m_grid->item(mix + 1, c)) {
            item->setText(text);
        } else {
            m_grid->setItem(mix + 1, c, new QTableWidgetItem(text));
        }
    }
}

void CSmesiDlg::RefreshMixTable() {
    for (int r = 0; r < 3; ++r) WriteRow(r);
    UpdateControls();
}

int CSmesiDlg::AutoMix(int mainIndex, int auxIndex) {
    const auto& point = vz::Hooks().channelPoint;
    // List index 0 ("нет") is refused here along with a missing hook; the hook counts channels
    // from 0, so list index 1 asks it for channel 0.
    if (!point || mainIndex < 1 || mainIndex > 4 || auxIndex < 1 || auxIndex > 4) return 0;
    CfgPoint p, q;
    if (!point(mainIndex - 1, p.x, p.y) || !point(auxIndex - 1, q.x, q.y)) return 0;
    const AutoMixResult r = ComputeAutoMix(p, q);
    // These references hide the member arrays of the same names, hence `this->`. The result goes
    // into both records because LoadMixToControls reads the edited one to show the computed
    // figures.
    MixRecord& made = this->made[currentMix];
    MixRecord& edited = this->edited[currentMix];
    made.koef = edited.koef = r.koef;
    made.shift = edited.shift = r.shift;
    made.mainChannel = static_cast<uint8_t>(mainIndex);
    made.auxChannel = static_cast<uint8_t>(auxIndex);
    LoadMixToControls();
    return 1;
}

// Fills the made record by hand or by computation, then redraws its row. By hand, the fields are
// clamped again because they may still hold raw typed numbers, such as a shift of 200.
void CSmesiDlg::OnCreate() {
    MixRecord& m = made[currentMix];
    if (!automatic) {
        m.shift = std::clamp(shift, -180, 180);
        m.koef = vz::GainFromShown(std::clamp(coefficient, 0.001, 30.0));
        m.mainChannel = static_cast<uint8_t>(std::clamp(mainSelection, 0, 4));
        m.auxChannel = static_cast<uint8_t>(std::clamp(auxSelection, 0, 4));
        m.created = 1;
    } else {
        // AutoMix does not touch `created`; its result is stored here. When it returns 0 the row
        // shows dashes, even if the mix was made before.
        m.created = AutoMix(mainSelection, auxSelection);
    }
    WriteRow(currentMix);
    Finish();
}

void CSmesiDlg::OnDelete() {
    MixRecord& m = made[currentMix];
    if (!m.created) {
        vz::ShowMessage("Смесь C" + std::to_string(currentMix + 1) + " не создана!");
        return;
    }
    // Only the made record is reset; the edited one and the controls keep their values, so the
    // same mix can be created again.
    m = MixRecord{};
    WriteRow(currentMix);
    Finish();
}
