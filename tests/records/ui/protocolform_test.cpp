// The protocol window "Подготовка протокола" and printing in the main frame on
// the simulated board: the command, the form, printing to PDF (read back
// with pdftotext and pdftoppm), the default printer of a confirmed
// identification, the preview's mapping and the window's end at "Старт".
#include <sys/stat.h>

#include <QDateEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <fstream>
#include <regex>
#include <sstream>

#include "acquisition/vxdtest.h"
#include "platform/cp1251.h"
#include "records/protocoltext.h"
#include "records/ui/cprintprotocolchildwnd.h"
#include "records/ui/cprintprotocolview.h"
#include "resources/resource.h"
#include "tests/records/ui/planframe_fixture.h"
#include "tests/support/command.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;
using namespace vz::res;

// A PDF printer on letter paper without margins at `path`.
std::unique_ptr<QPrinter> PdfPrinter(const fs::path& path) {
  // Letter paper is 612 by 792 points. With no printer margins, positions in the PDF come from the
  // protocol's own page mapping alone and can be checked as numbers.
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setPageSize(QPageSize(QPageSize::Letter));
  printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  printer->setOutputFileName(QString::fromStdString(path.string()));
  return printer;
}

// The frame of the planning tests with the printing services replaced: the print dialog and the
// default printer lead to PDF files in the test home and count how often they are asked for. A
// test steers them through acceptDialog and hasDefaultPrinter.
class ProtocolTest : public PlanFrameTest {
 protected:
  void SetUp() override {
    // The base comes first, because the frame used in the next line is set up there.
    PlanFrameTest::SetUp();
    frame->show();
    // The hooks are shared by the whole program, so both sets are kept here and put back in
    // TearDown; otherwise later tests would print through a fixture that no longer exists.
    saved = vz::ProtocolFormHooks();
    savedPrinters = ProtocolPrinterHooks();
    pdf = fs::path(vz::test::TestHome()) / "protocol.pdf";
    // With the old file gone, a PDF found later proves that the test printed it.
    fs::remove(pdf);
    // Returning false stands for a cancelled dialog. Returning true also has to set up the printer
    // passed in, since the job is then printed on it.
    ProtocolPrinterHooks().printDialog = [this](QPrinter& printer, QWidget*) {
      ++dialogs;
      if (!acceptDialog) return false;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setPageSize(QPageSize(QPageSize::Letter));
      printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
      printer.setOutputFileName(QString::fromStdString(pdf.string()));
      return true;
    };
    // A null printer means that none is installed, which sends the program to its own PDF beside
    // the recording.
    ProtocolPrinterHooks().defaultPrinter = [this]() -> std::unique_ptr<QPrinter> {
      ++defaults;
      if (!hasDefaultPrinter) return nullptr;
      return PdfPrinter(fs::path(vz::test::TestHome()) / "default.pdf");
    };
  }
  void TearDown() override {
    // The protocol window is closed while the replaced hooks are still in place, and the events
    // are run so that its closing is finished before the frame is taken down.
    if (frame) frame->CloseProtocolWindow();
    QApplication::processEvents();
    ProtocolPrinterHooks() = savedPrinters;
    PlanFrameTest::TearDown();
    vz::ProtocolFormHooks() = saved;
  }
  // The state of commands and the end of the protocol window are settled at a command update,
  // which runs in the event loop; asking for the update alone would change nothing yet.
  void Update() {
    frame->RequestCommandUpdate();
    QApplication::processEvents();
  }
  // Valid only while the protocol window is open, so the tests assert the window before they use
  // it.
  CProtocolPage& Page() { return frame->m_pProtocolWnd->Page(); }
  QPushButton* Button(int id) { return qobject_cast<QPushButton*>(Page().Control(id)); }
  void OpenByKey() {
    // Qt delivers a shortcut through the active window, so the frame is made active before Ctrl+P
    // is sent.
    QApplication::setActiveWindow(frame.get());
    QTest::keyClick(frame.get(), Qt::Key_P, Qt::ControlModifier);
    QApplication::processEvents();
  }
  void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    // The old text is deleted by key before typing, so the edit goes through an empty text as it
    // would under the operator's hands.
    QTest::keyClick(edit, Qt::Key_Delete);
    Type(edit, text);
  }

  vz::ProtocolFormServices saved;
  ProtocolPrinterServices savedPrinters;
  fs::path pdf;
  // Counters of calls to the two hooks: a test uses them to prove which way a job took.
  int dialogs = 0, defaults = 0;
  bool acceptDialog = true, hasDefaultPrinter = true;
};

// The whole way of a protocol: record, open by shortcut, find the form filled from the plan, fill
// it in, print, and read the PDF back as text, as word positions and as an image.
TEST_F(ProtocolTest, RecordFillPrintToPdf) {
  // The plan values are written before the recording, as the form is later filled from them.
  vz::AppProfile().WriteString("PlanConfiguration", "Operator", "Иванов");
  vz::AppProfile().WriteString("PlanConfiguration", "OborPartia", "12");
  RecordAndStop(40);
  ASSERT_TRUE(frame->m_bAnalysisMode);
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  Update();
  ASSERT_TRUE(frame->CommandAction(ID_FILE_PRINT)->isEnabled());
  OpenByKey();
  ASSERT_NE(frame->m_pProtocolWnd, nullptr);
  EXPECT_EQ(frame->m_pProtocolWnd->windowTitle(), "Подготовка протокола");
  EXPECT_EQ(frame->m_bNotPreparingProtocol, 0);
  EXPECT_EQ(dialogs, 0) << "opening prints nothing";
  // A second window must not be opened, so the command is disabled while the form is there.
  Update();
  EXPECT_FALSE(frame->CommandAction(ID_FILE_PRINT)->isEnabled());
  // Prefilled from the plan.
  EXPECT_EQ(Page().FieldEdit(12)->text(), "Иванов");
  EXPECT_EQ(Page().FieldEdit(21)->text(), "12");

  // The operator fills the form.
  struct Typed {
    int index;
    const char* text;
  };
  // The order of the rows does not matter, since each edit is replaced on its own. "%1 партия"
  // holds a Qt place marker that must reach the paper unchanged rather than be filled in by text
  // formatting.
  const Typed typed[] = {{2, "Цех №5"}, {1, "Участок-2"}, {3, "1"}, {4, "Петров"},
                         {12, "Сидоров"}, {6, "ГОСТ 8732"}, {7, "Ст20"}, {8, "Бесшовная"},
                         {9, "89"}, {10, "12,5"}, {11, "СОП-3"}, {18, "6"}, {20, "345"}, {24, "7"},
                         {13, "26.12.2026"}, {14, "10:20:30"}, {21, "%1 партия"}};
  for (const Typed& t : typed) Retype(Page().FieldEdit(t.index), t.text);
  // Control 1413 takes the protocol number, which is expected below in "Протокол № 17 отпечатан:".
  Retype(qobject_cast<QLineEdit*>(Page().Control(1413)), "17");
  QTest::mouseClick(Button(1396), Qt::LeftButton);  // "Печать"
  QApplication::processEvents();
  EXPECT_EQ(dialogs, 1) << "without a confirmed identification the dialog asks";
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_NE(frame->m_pPrintView, nullptr);

  // pdftotext joins the words of a line by single blanks: compared without blanks.
  auto squeeze = [](std::string t) {
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\n'; }), t.end());
    return t;
  };
  const std::string text = squeeze(vz::test::CommandOutput("pdftotext '" + pdf.string() + "' -"));
  for (const char* expected :
       {"ПРОТОКОЛ ВИХРЕТОКОВОГО КОНТРОЛЯ", "Цех:  Цех №5", "Участок:  Участок-2", "Смена:  1",
        "Данные введены:  10:20:30", "26.12.2026", "Наладчик:___________Петров", "Оператор:___________Сидоров",
        "НД:", "ГОСТ 8732", "Марка стали:", "Ст20", "Тип трубы:", "Бесшовная", "Диаметр трубы:", "89",
        "Толщина стенки:", "Партия:", "%1 партия", "№ трубы:", "345", "№ контроля:", "Длина трубы:", "12,5",
        "СОП:", "СОП-3", "Протокол № 17 отпечатан:", "ВЕРЛУН РЗ", "Протокол вихретокового контроля",
        "Результаты контроля", "Количество дефектов:", "Дефекты", "Брак", "Порог 1", "Порог 2", "Длина, м"}) {
    EXPECT_NE(text.find(squeeze(expected)), std::string::npos) << expected << "\n" << text;
  }
  // Tick labels 0 to 12 under the axis.
  const std::string words = vz::test::CommandOutput("pdftotext -bbox '" + pdf.string() + "' -");
  // The surrounding ">" and "</word>" make each label a whole word, so the 1 in "12" does not pass
  // for the label 1.
  for (int i = 0; i <= 12; ++i)
    EXPECT_NE(words.find(">" + std::to_string(i) + "</word>"), std::string::npos) << i;
  // "Участок:" where the geometry puts it: 0,625 in margin plus 8550 units,
  // on the baseline 4800 units below the 0,5 in margin.
  std::smatch m;
  // The bounding box output gives each word's corners in points; the groups catch the left, upper
  // and lower edge of this label.
  ASSERT_TRUE(std::regex_search(words, m, std::regex("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">Участок:<")))
      << words.substr(0, 2000);
  // There are 7200 page units and 72 points to an inch, so 100 units make a point: (4500 + 8550) /
  // 100 = 130.5 points from the left edge, within one point.
  EXPECT_NEAR(std::stod(m[1]), (4500 + 8550) / 100.0, 1.0);
  const double top = std::stod(m[2]), bottom = std::stod(m[3]);
  // The baseline lies at (3600 + 4800) / 100 = 84 points from the top. The word's box must begin
  // above it and may end at most one point above it.
  EXPECT_LT(top, (3600 + 4800) / 100.0);
  EXPECT_GT(bottom, (3600 + 4800) / 100.0 - 1.0);
  // The page as an image, kept beside the PDF; the chart holds the traces.
  const fs::path png = fs::path(vz::test::TestHome()) / "protocol";
  vz::test::CommandOutput("pdftoppm -png -r 36 -singlefile '" + pdf.string() + "' '" + png.string() + "'");
  QImage image(QString::fromStdString(png.string() + ".png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 306);  // 8,5 in at 36 dpi
  // Dark pixels inside the chart frame (between its sides and bands).
  int dark = 0;
  // At 36 dpi a pixel covers 200 units. The 3 pixels taken off each side keep the frame's own
  // lines out: columns 43 up to 280, and below rows 165 up to 263.
  const int left = (4500 + 3600) * 36 / 7200 + 3, right = (4500 + 52200) * 36 / 7200 - 3;
  const int chartTop = (3600 + 28800) * 36 / 7200 + 3, chartBottom = (3600 + 28800 + 20800) * 36 / 7200 - 3;
  for (int y = chartTop; y < chartBottom; ++y)
    for (int x = left; x < right; ++x)
      if (qGray(image.pixel(x, y)) < 128) ++dark;
  // The frame and the bands are left out of the count, so an empty chart would come out at or near
  // zero.
  EXPECT_GT(dark, 20) << "traces and lines in the chart";
}

// A confirmed identification prints without asking, on the default printer or, with none
// installed, to a PDF named after the recording. Without the confirmation the dialog comes back.
TEST_F(ProtocolTest, ConfirmedIdentificationUsesTheDefaultPrinter) {
  RecordAndStop();
  frame->OnPrepareProtocol();
  ASSERT_NE(frame->m_pProtocolWnd, nullptr);
  frame->m_bIdentConfirmed = 1;
  EXPECT_TRUE(vz::ProtocolFormHooks().printNow());
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(defaults, 1);
  EXPECT_TRUE(fs::exists(fs::path(vz::test::TestHome()) / "default.pdf"));
  // No printer installed: a PDF beside the saved recording, and the status
  // bar says where.
  hasDefaultPrinter = false;
  // The PDF takes its name from the saved recording, so the name has to be set and its folder must
  // exist before printing.
  frame->m_strSaveName = "201226П12Т345Н7_1";
  fs::create_directories(vz::MapPath("d:\\AutoSave"));
  EXPECT_TRUE(vz::ProtocolFormHooks().printNow());
  const fs::path beside = vz::MapPath("d:\\AutoSave\\201226П12Т345Н7_1.pdf");
  EXPECT_TRUE(fs::exists(beside));
  struct stat st {};
  // lstat looks at the entry itself and would not follow a link to another file's permissions.
  ASSERT_EQ(::lstat(beside.c_str(), &st), 0);
  // The mask keeps the nine permission bits; 0600 lets only the owner read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "private, as the recordings";
  // A leftover would be a name that begins with a dot followed by the PDF's name, so each entry in
  // the folder is checked for that beginning.
  for (const auto& e : fs::directory_iterator(beside.parent_path()))
    EXPECT_NE(e.path().filename().string().rfind("." + beside.filename().string(), 0), 0u)
        << "a temporary is left beside it: " << e.path();
  EXPECT_NE(frame->m_pStatusBar->currentMessage().toStdString().find(beside.string()), std::string::npos);
  EXPECT_EQ(dialogs, 0);
  // Without the confirmation the dialog asks; cancelled, nothing is said.
  frame->m_bIdentConfirmed = 0;
  acceptDialog = false;
  messages.Clear();
  // False is returned for a cancelled dialog as well as for a failed job; what tells them apart is
  // the message, which is wanted only for the failure.
  EXPECT_FALSE(CPrintProtocolView::PrintProtocol(frame.get()));
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(messages.Texts().empty());
}

// The dialog is accepted here but the output path lies in a folder that does not exist, so the job
// fails at its start. In contrast to a cancelled dialog, the operator must be told.
TEST_F(ProtocolTest, AJobThatCannotStartIsReported) {
  RecordAndStop();
  frame->OnPrepareProtocol();
  ProtocolPrinterHooks().printDialog = [](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName("/nonexistent-folder/x/protocol.pdf");
    return true;
  };
  messages.Clear();
  EXPECT_FALSE(CPrintProtocolView::PrintProtocol(frame.get()));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "Не удалось начать печать протокола.");
}

// The preview uses the full paper width and a scale of 72 percent, the print the width between the
// margins at full scale. Both mappings are checked as numbers, then the page is drawn by way of
// the preview.
TEST_F(ProtocolTest, PreviewAtSeventyTwoPercent) {
  RecordAndStop();
  frame->OnPrepareProtocol();
  ASSERT_NE(frame->m_pProtocolWnd, nullptr);
  bool ran = false;
  std::unique_ptr<QPrinter> printer = PdfPrinter(fs::path(vz::test::TestHome()) / "preview.pdf");
  // A fixed resolution makes the expected scales plain numbers: 1200 × 0.72 / 7200 = 0.12 pixels
  // to a unit for the preview.
  printer->setResolution(1200);
  const PageMapping m = PreviewMapping(*printer);
  EXPECT_DOUBLE_EQ(m.scale, 1200 * 0.72 / 7200);  // one page unit is 1/10000 inch
  EXPECT_EQ(m.dx, 16);
  EXPECT_EQ(m.dy, 16);
  // 8,5 in × 7200 = 61200 units across and 11 in × 7200 = 79200 down.
  EXPECT_EQ(m.width, 61200) << "the whole paper width";
  EXPECT_EQ(m.height, 79200);
  const PageMapping p = PrintMapping(*printer);
  EXPECT_DOUBLE_EQ(p.scale, 1200 / 7200.0);
  // The print loses a margin of 4500 units on each side: 61200 - 2 × 4500 = 52200. The left margin
  // becomes 4500 × 1200 / 7200 = 750 pixels.
  EXPECT_EQ(p.width, 52200);
  EXPECT_EQ(p.dx, 4500 * 1200 / 7200);
  // The preview's page on the recording canvas, with the full paper as W.
  vz::RecordingPageCanvas canvas;
  CPrintProtocolView::UponDrawPage(frame.get(), canvas, m.width, m.height);
  ASSERT_NE(canvas.FindText("Участок:"), nullptr);
  // The label moves with the width passed in. A sixth of 61200 is 10200, so x = 720 + 9180 = 9900;
  // at the print width a sixth is 8700 and the same rule gives the 8550 found in the printed PDF.
  EXPECT_EQ(canvas.FindText("Участок:")->x0, 720 + 9 * 10200 / 10);
  EXPECT_NE(canvas.FindText("Количество дефектов:"), nullptr) << "the recording is on the page";
  // "Просмотр" runs the preview dialog, whose page comes from the view.
  ProtocolPrinterHooks().runPreview = [&](QPrintPreviewDialog& dialog) {
    ran = true;
    EXPECT_EQ(dialog.windowTitle(), "Просмотр протокола");
  };
  QTest::mouseClick(Button(1395), Qt::LeftButton);
  EXPECT_TRUE(ran);
  ASSERT_NE(frame->m_pPrintView, nullptr);
  // The replaced dialog asks for no page, so the view is called directly with a printer, as the
  // preview would do it.
  frame->m_pPrintView->OnPrint(printer.get());
  EXPECT_TRUE(fs::exists(fs::path(vz::test::TestHome()) / "preview.pdf"));
}

// One form is followed through its life: layout, labels, a reset, the channel 2 box across a
// reopening, the refusal to close the main window, and the end of the form when a recording
// starts.
TEST_F(ProtocolTest, FormResetShowY2AndTheEndAtStart) {
  vz::AppProfile().WriteString("PlanConfiguration", "Operator", "Иванов");
  RecordAndStop();
  frame->OnCommand(ID_FILE_PRINT);
  ASSERT_NE(frame->m_pProtocolWnd, nullptr);
  // The controls neither cover each other nor cut their texts.
  for (QWidget* a : Page().findChildren<QWidget*>()) {
    // Group frames and other containers are left out, since they cover their contents on purpose.
    if (!a->isVisible() || !(qobject_cast<QLabel*>(a) || qobject_cast<QPushButton*>(a) || qobject_cast<QLineEdit*>(a)))
      continue;
    if (auto* l = qobject_cast<QLabel*>(a)) {
      // A control narrower than its size hint would cut off its text.
      EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    }
    if (auto* b = qobject_cast<QPushButton*>(a)) {
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
    for (QWidget* b : Page().findChildren<QWidget*>()) {
      // A widget's geometry is relative to its parent, so only controls with the same parent can
      // be compared.
      if (a == b || !b->isVisible() || a->parentWidget() != b->parentWidget()) continue;
      if (!(qobject_cast<QLabel*>(b) || qobject_cast<QPushButton*>(b) || qobject_cast<QLineEdit*>(b))) continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry()))
          << a->objectName().toStdString() << " " << a->metaObject()->className() << " " << a->geometry().x() << "," << a->width()
          << " / " << b->objectName().toStdString() << " " << b->metaObject()->className() << " " << b->geometry().x() << "," << b->width();
    }
  }
  // Each shown field has its label on its left, the left column then the right.
  const std::pair<int, const char*> labelled[] = {
      {0, "Предприятие:"}, {1, "Участок:"}, {2, "Цех:"}, {3, "Смена:"}, {4, "Наладчик:"},
      {12, "Оператор:"}, {15, "Обозначение файла:"}, {13, "Дата:"}, {14, "Время:"},
      {6, "Норм. документация на трубы:"}, {7, "Марка стали:"}, {8, "Тип трубы:"}, {9, "Диаметр трубы:"},
      {18, "Толщина стенки:"}, {10, "Длина участка:"}, {11, "СОП:"}, {21, "Партия:"}, {20, "№ трубы:"},
      {24, "№ контроля:"}};
  const QList<QLabel*> labels = Page().findChildren<QLabel*>();
  for (const auto& [index, text] : labelled) {
    const QLineEdit* edit = Page().FieldEdit(index);
    ASSERT_TRUE(edit->isVisible()) << text;
    const QLabel* beside = nullptr;
    // Of the labels with the same parent, wholly to the left of the edit and with their middle
    // within its height, the one reaching furthest right wins. In a row with two columns this
    // gives the label next to the edit and not the one of the left column.
    for (const QLabel* l : labels)
      if (l->isVisible() && l->parentWidget() == edit->parentWidget() && l->geometry().right() < edit->geometry().left() &&
          l->geometry().center().y() >= edit->geometry().top() && l->geometry().center().y() <= edit->geometry().bottom() &&
          (!beside || l->geometry().right() > beside->geometry().right()))
        beside = l;
    ASSERT_NE(beside, nullptr) << text;
    EXPECT_EQ(beside->text().toStdString(), text);
  }
  // An edited operator and its "Сброс".
  Retype(Page().FieldEdit(12), "Кто-то");
  QTest::mouseClick(qobject_cast<QPushButton*>(Page().Control(1428)), Qt::LeftButton);
  EXPECT_EQ(Page().FieldEdit(12)->text(), "Иванов");
  // The texts read out for printing and saving must follow the reset, not just the edit on the
  // screen.
  EXPECT_EQ(Page().ReadFields()[12], "Иванов");
  // "Отображать данные канала 2" survives closing and reopening.
  QCheckBox* box = qobject_cast<QCheckBox*>(Page().Control(1301));
  // A check box reacts to clicks on its box and text, not over its whole width, so the click is
  // aimed near the left edge.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  EXPECT_EQ(Page().ShowY2, 1);
  // The choice is stored at the click, before the window is closed.
  EXPECT_EQ(vz::AppProfile().GetInt("PlanConfiguration", "ShowY2", 0), 1);
  frame->m_pProtocolWnd->close();
  QApplication::processEvents();
  // The frame forgets the window and the print view once the closing is done, so the pointers must
  // be null before the form can be opened anew.
  EXPECT_EQ(frame->m_pProtocolWnd, nullptr);
  EXPECT_EQ(frame->m_bNotPreparingProtocol, 1);
  EXPECT_EQ(frame->m_pPrintView, nullptr);
  frame->OnCommand(ID_FILE_PRINT);
  ASSERT_NE(frame->m_pProtocolWnd, nullptr);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(Page().Control(1301))->isChecked());
  // The two bands on the page with a recording.
  vz::RecordingPageCanvas canvas;
  // This is the print's page in units: 52200 across, and 79200 - 2 × 3600 = 72000 down.
  CPrintProtocolView::UponDrawPage(frame.get(), canvas, 52200, 72000);
  int bandLabels = 0;
  // The band labels "1" and "2" stand at x = 0. That sets them apart from the same digits
  // elsewhere, such as the tick labels of the axis.
  for (const auto& c : canvas.Calls())
    if (c.kind == vz::RecordingPageCanvas::Call::Text && c.x0 == 0 && (c.text == "1" || c.text == "2")) ++bandLabels;
  EXPECT_EQ(bandLabels, 2);
  // The main window does not close while the form is open.
  messages.Clear();
  // The close request is turned down with a message, and the frame must still be visible after it.
  frame->close();
  EXPECT_TRUE(frame->isVisible());
  ASSERT_FALSE(messages.Texts().empty());
  EXPECT_EQ(messages.Texts().back(), "Пожалуйста, завершите подготовку протокола");
  // "Старт": the form is gone at the next update and the command disabled.
  frame->OnStart();
  // The start only asks for the form to go; the window is removed when the command update runs.
  Update();
  EXPECT_EQ(frame->m_pProtocolWnd, nullptr);
  EXPECT_FALSE(frame->CommandAction(ID_FILE_PRINT)->isEnabled());
  frame->OnStop();
}

// Saving needs the recording's temporary file. The saved file is checked byte by byte for one
// field and then opened again, which also changes what the reset button goes back to.
TEST_F(ProtocolTest, SaveAndOpenAProtocolFile) {
  RecordAndStop();
  frame->OnCommand(ID_FILE_PRINT);
  ASSERT_NE(frame->m_pProtocolWnd, nullptr);
  {  // Without the recording's temporary file the protocol cannot be saved.
    // The recording is taken away only for the click and handed back before the assertions, so a
    // failed one does not leave the acquisition without its file.
    auto recording = std::move(acq->m_pTempFile);
    messages.Clear();
    QTest::mouseClick(Button(1394), Qt::LeftButton);
    acq->m_pTempFile = std::move(recording);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "Сохранение протокола без записи сигнала невозможно!");
  }
  const fs::path prt = fs::path(vz::test::TestHome()) / "tube.prt";
  fs::remove(prt);
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string&) { return prt.string(); });
  Retype(Page().FieldEdit(12), "Из файла");
  QTest::mouseClick(Button(1394), Qt::LeftButton);  // "Сохранить протокол"
  ASSERT_TRUE(fs::exists(prt));
  {
    std::ifstream in(prt, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The texts are the last 2600 bytes, 26 slots of 100 bytes each. A longer file shows that the
    // recording stands before them and keeps the pointer below within the buffer.
    ASSERT_GT(bytes.size(), 2600u);
    // Slot 12 begins 1200 bytes into that block, which is the operator's field; its text ends at a
    // zero byte.
    const char* slot12 = bytes.data() + bytes.size() - 2600 + 12 * 100;
    EXPECT_EQ(vz::Cp1251ToUtf8(std::string(slot12)), "Из файла");
  }
  // Another text typed, then the file opened: its texts, and "Сброс" brings
  // back the file's value, not the profile's.
  Retype(Page().FieldEdit(12), "Другой");
  // Opening asks the host for the file, while saving goes through the file dialog hook set above.
  host.chooseAnswer = prt.string();
  QTest::mouseClick(Button(1393), Qt::LeftButton);  // "Открыть протокол"
  EXPECT_EQ(frame->m_nFileMode, 0);
  EXPECT_EQ(Page().FieldEdit(12)->text(), "Из файла");
  // The text is changed once more so that the reset has something to undo; it must return the
  // file's operator.
  Retype(Page().FieldEdit(12), "Третий");
  QTest::mouseClick(qobject_cast<QPushButton*>(Page().Control(1428)), Qt::LeftButton);
  EXPECT_EQ(Page().FieldEdit(12)->text(), "Из файла");
  vz::DisplayHost::SetFileDialogHook({});
}

// Saving refuses a text with a character that the file's code page lacks. No file is written, the
// text stays in the edit, and after a correction the same button saves.
TEST_F(ProtocolTest, AProtocolTextTheCodePageLacksIsRefusedWhenSaved) {
  vz::AppProfile().WriteString("PlanConfiguration", "Operator", "Иванов");
  RecordAndStop();
  frame->OnCommand(ID_FILE_PRINT);
  ASSERT_NE(frame->m_pProtocolWnd, nullptr);
  const fs::path prt = fs::path(vz::test::TestHome()) / "texts.prt";
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string&) { return prt.string(); });
  // Besides the field and its text a row names the reset button of that field. In "№ 5 «Ω»" the
  // number sign and the quotation mark can be stored, so Ω is the character reported.
  struct Case {
    int index;
    int reset;
    const char* typed;
    const char* field;
    const char* first;
  } cases[] = {
      {12, 1428, "Müller Ωμέγα 漢字", "Оператор", "ü"},
      {0, 1416, "Завод 漢字", "Предприятие", "漢"},
      {21, 1449, "№ 5 «Ω»", "Партия", "Ω"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    QLineEdit* edit = Page().FieldEdit(c.index);
    edit->selectAll();
    edit->insert(QString::fromUtf8(c.typed));
    // The file must be absent before the click, or an old one would hide that nothing was written.
    fs::remove(prt);
    messages.Clear();
    QTest::mouseClick(Button(1394), Qt::LeftButton);  // "Сохранить протокол"
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{std::string("Текст поля \"") + c.field +
                                                         "\" содержит символ \"" + c.first +
                                                         "\", который невозможно сохранить. Исправьте текст."});
    EXPECT_FALSE(fs::exists(prt));
    EXPECT_EQ(edit->text().toStdString(), c.typed) << "the text stays for the operator to correct";
    // The field is reset before the next row, so that only one field at a time holds a text that
    // is refused and the message names the expected one.
    QTest::mouseClick(qobject_cast<QPushButton*>(Page().Control(c.reset)), Qt::LeftButton);
  }
  messages.Clear();
  QTest::mouseClick(Button(1394), Qt::LeftButton);
  EXPECT_TRUE(messages.Texts().empty());
  ASSERT_TRUE(fs::exists(prt));
  std::ifstream in(prt, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 2600u);
  // The same slot 12 as in a normal save now holds the operator put back by the reset.
  EXPECT_EQ(vz::Cp1251ToUtf8(std::string(bytes.data() + bytes.size() - 2600 + 12 * 100)), "Иванов");
  vz::DisplayHost::SetFileDialogHook({});
}

// Preparing a protocol requires the time sweep; without it the command opens no window and says
// why.
TEST_F(ProtocolTest, CommandNeedsTheTimeSweep) {
  RecordAndStop();
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
  // The pointer is set aside only for the call and restored before the checks, so the frame is
  // whole again when the fixture takes it down.
  frame->m_pTimeUnwrapper = nullptr;
  messages.Clear();
  frame->OnPrepareProtocol();
  frame->m_pTimeUnwrapper = sweep;
  EXPECT_EQ(frame->m_pProtocolWnd, nullptr);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "В режиме Анализ должно быть открыто окно ВР");
}

}  // namespace
