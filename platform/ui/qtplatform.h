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

// All three.
void InstallQtPlatform();

}  // namespace vz
