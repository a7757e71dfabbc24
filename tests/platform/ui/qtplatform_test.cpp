/*
 * Checks the Qt side of the platform layer: colour conversion, font substitution, Russian dialog
 * texts, message boxes and the beep. A message box blocks in its own event loop, so the message
 * tests arm AnswerNextBox before a box can appear; its timer then fires inside that loop, copies
 * what the box shows into a SeenBox and closes it. The test compares the copy and the returned
 * answer afterwards. The installed handlers outlive a test, so the message and beep tests clear
 * them at the end.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "platform/beep.h"
#include "platform/message.h"
#include "platform/ui/colorref.h"
#include "platform/ui/qtplatform.h"

namespace vz {
namespace {

TEST(ColorRef, ByteOrderIsBlueGreenRed) {
  // Red sits in the lowest byte: 0x00123456 gives red 0x56, green 0x34, blue 0x12. Black and white
  // read the same in either order, so the uneven rows are the ones that catch a swap.
  struct Case {
    uint32_t colorRef;
    QColor color;
  } cases[] = {
      {0x000000FF, QColor(255, 0, 0)},   {0x0000FF00, QColor(0, 255, 0)},
      {0x00FF0000, QColor(0, 0, 255)},   {0x00FFFFFF, QColor(255, 255, 255)},
      {0x00123456, QColor(0x56, 0x34, 0x12)}, {0x00000000, QColor(0, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromColorRef(c.colorRef), c.color) << std::hex << c.colorRef;
    EXPECT_EQ(ToColorRef(c.color), c.colorRef) << std::hex << c.colorRef;
  }
  // One direction only: 0xAB is dropped here, so converting back could not restore it.
  EXPECT_EQ(FromColorRef(0xAB0000FF), QColor(255, 0, 0)) << "the top byte is not a colour";
  // A colour held as HSV has to be turned into RGB components first; hue 0 at full saturation and
  // value is pure red.
  EXPECT_EQ(ToColorRef(QColor::fromHsv(0, 255, 255)), 0x000000FFu);
}

TEST(QtPlatform, FontSubstitutions) {
  InstallFontSubstitutions();
  EXPECT_TRUE(QFont::substitutes(QStringLiteral("Arial Cyr")).contains(QStringLiteral("Liberation Sans"), Qt::CaseInsensitive));
  EXPECT_TRUE(QFont::substitutes(QStringLiteral("Arial")).contains(QStringLiteral("Liberation Sans"), Qt::CaseInsensitive));
  EXPECT_TRUE(QFont::substitutes(QStringLiteral("Times New Roman")).contains(QStringLiteral("Liberation Serif"), Qt::CaseInsensitive));
  // Text is then drawn with the substitute (fonts-liberation is installed by tools/setup).
  EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Arial Cyr"), 12)).family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Times New Roman"), 12)).family(), QStringLiteral("Liberation Serif"));
}

struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Answers the next message box by pressing `button` (or closing it with
// Escape when button is NoButton) and notes what it showed.
void AnswerNextBox(SeenBox* seen, QMessageBox::StandardButton button) {
  // Allocated on the heap because it must keep running after this function returns, until the box
  // has appeared.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, seen, button] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // No box is up yet, so the next timeout, 5 ms later, looks again.
    if (!box) return;
    // Stopped before the box is closed, so that it cannot fire again and answer a later box.
    // Deletion is deferred because this code runs inside the timer's own signal.
    timer->stop();
    timer->deleteLater();
    // Everything is copied while the box is still open; closing it lets the blocked caller go on,
    // and the box may then be gone.
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    seen->buttons = box->standardButtons();
    if (button == QMessageBox::NoButton)
      box->reject();
    else
      box->button(button)->click();
  });
  timer->start();
}

// The start-up's platform layer loads Qt's own Russian translations: the
// standard dialogs and the message boxes' buttons speak Russian.
TEST(QtPlatform, StandardDialogsAndButtonsAreInRussian) {
  InstallQtPlatform();
  // Ё and ё are listed separately because they lie outside the А-Я and а-я ranges in Unicode.
  const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
  QMessageBox box(QMessageBox::Question, QStringLiteral("VerlunRZ"), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Retry);
  for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel, QMessageBox::Retry}) {
    ASSERT_NE(box.button(b), nullptr);
    EXPECT_TRUE(box.button(b)->text().contains(cyrillic)) << box.button(b)->text().toStdString();
  }

  QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("VERLUN Data Files (*.vrn)"));
  // Qt's own dialog is built from child widgets that findChildren can reach; a native one would
  // offer no labels or buttons to inspect.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  EXPECT_TRUE(dialog.windowTitle().contains(cyrillic)) << dialog.windowTitle().toStdString();
  const QStringList english = {QStringLiteral("Look in:"), QStringLiteral("File name:"),
                               QStringLiteral("Files of type:"), QStringLiteral("Cancel"),
                               QStringLiteral("&Save"), QStringLiteral("Save As")};
  int texts = 0;
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    // The file filter is this test's own English text, so no translation can apply to it.
    if (label->text().isEmpty() || label->text().contains(QStringLiteral("(*.vrn)"))) continue;
    ++texts;
    EXPECT_FALSE(english.contains(label->text())) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(cyrillic)) << label->text().toStdString();
  }
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text().isEmpty()) continue;
    ++texts;
    EXPECT_TRUE(button->text().contains(cyrillic)) << button->text().toStdString();
  }
  // Without this count the loops above would pass even if they found no texts at all.
  EXPECT_GE(texts, 4) << "the labels and buttons of the save dialog were looked at";
}

TEST(QtPlatform, MessageBoxesShowTitleIconButtonsAndAnswer) {
  InstallQtMessageHandler();
  struct Case {
    MsgIcon icon;
    MsgButtons buttons;
    // NoButton stands for closing the box without pressing anything; in the last row that must
    // give No, as a Yes/No box has no Cancel.
    QMessageBox::StandardButton press;
    QMessageBox::Icon qtIcon;
    QMessageBox::StandardButtons qtButtons;
    MsgAnswer answer;
  } cases[] = {
      {MsgIcon::Stop, MsgButtons::Ok, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok, MsgAnswer::Ok},
      {MsgIcon::Question, MsgButtons::YesNo, QMessageBox::No, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No, MsgAnswer::No},
      {MsgIcon::Exclamation, MsgButtons::YesNoCancel, QMessageBox::Cancel, QMessageBox::Warning,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, MsgAnswer::Cancel},
      {MsgIcon::Information, MsgButtons::OkCancel, QMessageBox::Cancel, QMessageBox::Information,
       QMessageBox::Ok | QMessageBox::Cancel, MsgAnswer::Cancel},
      {MsgIcon::None, MsgButtons::RetryCancel, QMessageBox::Retry, QMessageBox::NoIcon,
       QMessageBox::Retry | QMessageBox::Cancel, MsgAnswer::Retry},
      {MsgIcon::Question, MsgButtons::YesNo, QMessageBox::NoButton, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No, MsgAnswer::No},   // closed: the way out
  };
  for (const auto& c : cases) {
    SeenBox seen;
    AnswerNextBox(&seen, c.press);
    EXPECT_EQ(ShowMessage("Нет платы", c.icon, c.buttons), c.answer);
    EXPECT_EQ(seen.title, QStringLiteral("VerlunRZ"));
    EXPECT_EQ(seen.text, QStringLiteral("Нет платы"));
    EXPECT_EQ(seen.icon, c.qtIcon);
    EXPECT_EQ(seen.buttons, c.qtButtons);
  }
  SetMessageHandler({});
  SetHeldMessageDispatcher({});
}

TEST(QtPlatform, MessageFromAWorkerIsShownByTheUserInterfaceThread) {
  InstallQtMessageHandler();
  SeenBox seen;
  AnswerNextBox(&seen, QMessageBox::Yes);
  // Starts as a value the Yes/No box cannot give, so a Yes at the end must come from the box.
  MsgAnswer answer = MsgAnswer::Cancel;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    answer = ShowMessage("Из потока", MsgIcon::Question, MsgButtons::YesNo);
    done = true;
  });
  while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
  // Joining is possible only once the loop above has ended: the worker waits for an answer that
  // this thread gives while it processes events.
  worker.join();
  EXPECT_EQ(answer, MsgAnswer::Yes);
  EXPECT_EQ(seen.text, QStringLiteral("Из потока"));
  SetMessageHandler({});
  SetHeldMessageDispatcher({});
}

TEST(QtPlatform, GuardedMessagesWaitForTheEndOfTheGuard) {
  InstallQtMessageHandler();
  SeenBox seen;
  {
    MessageGuard guard;
    // The held message cannot wait for a user, so the call returns Ok at once.
    EXPECT_EQ(ShowMessage("Во время таймера", MsgIcon::Stop), MsgAnswer::Ok);
    // Even a running event loop must not bring the box up while the guard exists.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  // Not inside the guarded code, even at its very end: from the event loop.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(seen.text.isEmpty());
  // Armed before events are processed, since processEvents does not return until the box it opens
  // is closed.
  AnswerNextBox(&seen, QMessageBox::Ok);
  QApplication::processEvents();
  EXPECT_EQ(seen.text, QStringLiteral("Во время таймера"));
  SetMessageHandler({});
  SetHeldMessageDispatcher({});
}

TEST(QtPlatform, BeepTakesItsDuration) {
  InstallQtBeep();
  const auto start = std::chrono::steady_clock::now();
  Beep(880, 40);
  // Beep must block for the whole 40 ms; the steady clock keeps system time changes out of the
  // measurement.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
  SetSystemBeep({});
}

}  // namespace
}  // namespace vz
