/*
 * Connects the program's message and beep hooks to Qt, and sets up font substitutions and Russian
 * texts for Qt's own dialogs. A message passes from QtHandler to ShowBox, which runs in the
 * application's thread; a caller in another thread blocks until the answer is back, while its beep
 * is only queued there. The hooks look up the application object at each call, so they can be
 * installed before it exists, but the translations cannot.
 */
#include "platform/ui/qtplatform.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTranslator>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/beep.h"
#include "platform/message.h"

namespace vz {
namespace {

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Stop: return QMessageBox::Critical;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

MsgAnswer FromQtButton(int button, MsgButtons buttons) {
  switch (button) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: break;
  }
  // The box was closed otherwise (Escape, window close): the way out.
  switch (buttons) {
    case MsgButtons::Ok: return MsgAnswer::Ok;
    // The fallback stays within the answers offered: YesNo has no Cancel, so it gives No, while
    // RetryCancel and YesNoCancel give Cancel.
    case MsgButtons::YesNo: return MsgAnswer::No;
    default: return MsgAnswer::Cancel;
  }
}

MsgAnswer ShowBox(const QString& text, MsgIcon icon, MsgButtons buttons) {
  QMessageBox box(ToQtIcon(icon), QStringLiteral("VerlunRZ"), text, ToQtButtons(buttons),
                  QApplication::activeWindow());
  if (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel)
    box.setDefaultButton(QMessageBox::Yes);
  else if (buttons == MsgButtons::RetryCancel)
    box.setDefaultButton(QMessageBox::Retry);
  else
    box.setDefaultButton(QMessageBox::Ok);
  return FromQtButton(box.exec(), buttons);
}

MsgAnswer QtHandler(std::string_view text, MsgIcon icon, MsgButtons buttons) {
  const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    std::fprintf(stderr, "VerlunRZ: %s\n", qtext.toLocal8Bit().constData());
    return DefaultAnswer(buttons);
  }
  // A blocking call queued to the caller's own thread would deadlock, so here the box is shown
  // directly.
  if (QThread::currentThread() == app->thread()) return ShowBox(qtext, icon, buttons);
  MsgAnswer answer = DefaultAnswer(buttons);
  // Capturing by reference works because this call returns only after the lambda has run. The
  // caller must not hold a lock that the application's thread may wait for.
  QMetaObject::invokeMethod(
      app, [&] { answer = ShowBox(qtext, icon, buttons); }, Qt::BlockingQueuedConnection);
  return answer;
}

void QtBeep(uint32_t /*frequencyHz*/, uint32_t durationMs) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (QThread::currentThread() == app->thread())
      QApplication::beep();
    else
      QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
  }
  // The calling thread waits out the duration even without an application, so successive beeps
  // keep their spacing.
  std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
}

}  // namespace

void InstallQtMessageHandler() {
  SetMessageHandler(&QtHandler);
  // Queued even from the application's own thread, so the box opens from the event loop and not
  // inside the caller.
  SetHeldMessageDispatcher([](std::function<void()> show) {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, std::move(show), Qt::QueuedConnection);
    else
      show();
  });
}

void InstallFontSubstitutions() {
  QFont::insertSubstitution(QStringLiteral("Arial Cyr"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
}

void InstallQtBeep() { SetSystemBeep(&QtBeep); }

bool InstallQtTranslations() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  static QPointer<QTranslator> installed;
  // The application owns the translator, so this pointer clears when the application is destroyed,
  // and a later one loads its own.
  if (installed) return true;
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  installed = translator;
  return true;
}

void InstallQtPlatform() {
  // The result is ignored: without the Russian catalogue the remaining steps still run.
  InstallQtTranslations();
  InstallQtMessageHandler();
  InstallFontSubstitutions();
  InstallQtBeep();
}

}  // namespace vz
