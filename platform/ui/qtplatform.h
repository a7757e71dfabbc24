#pragma once
// The Qt side of the platform layer, installed once at start-up after the
// application object exists.
namespace vz {

// Messages become QMessageBox windows titled "VerlunRZ" (a message from a
// worker thread is shown by the user-interface thread, the worker waiting
// for the answer). Messages held by a MessageGuard are shown from the event
// loop after the guarded paint or tick has returned.
void InstallQtMessageHandler();

// "Arial Cyr" and "Arial" are drawn with "Liberation Sans", "Times New
// Roman" with "Liberation Serif".
void InstallFontSubstitutions();

// The sounding system beep: the desktop's bell, rung by the user-interface
// thread, while the calling thread takes the beep's duration.
void InstallQtBeep();

// Qt's own Russian translations ("qtbase_ru" of the Qt installation), so
// that the standard dialogs and buttons speak Russian. False when they
// cannot be loaded (the texts then stay English).
bool InstallQtTranslations();

// All four.
void InstallQtPlatform();

}  // namespace vz
