#pragma once
// The one way the program shows a message box. The program installs a Qt
// handler (platform/ui); tests install a recorder that keeps the texts and
// gives scripted answers. A message raised while a paint or a timer tick is
// running is held and shown once, after it (see MessageGuard).
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

enum class MsgIcon { None, Stop, Information, Exclamation, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgAnswer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

// Shows the text (UTF-8) and returns the answer. Without a handler (a tool
// or test that installed none) it writes the text to stderr and answers Ok/Yes.
MsgAnswer ShowMessage(std::string_view text, MsgIcon icon = MsgIcon::None,
                      MsgButtons buttons = MsgButtons::Ok);

using MessageHandler = std::function<MsgAnswer(std::string_view, MsgIcon, MsgButtons)>;
// Installs a handler and returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

// The answer given without asking: Ok, Yes for Yes/No boxes, Cancel for
// Retry/Cancel boxes (so that a retry loop cannot run without end).
MsgAnswer DefaultAnswer(MsgButtons buttons);

// How the held messages are shown when the outermost guard ends: without a
// dispatcher at once; the program posts them to its event loop, so that
// they show after the paint or timer tick has returned and the box's own
// event loop cannot re-enter it.
using HeldMessageDispatcher = std::function<void(std::function<void()> show)>;
void SetHeldMessageDispatcher(HeldMessageDispatcher dispatcher);

// While a MessageGuard lives on the current thread, messages are queued
// instead of shown (answered with DefaultAnswer); when the outermost guard
// ends, the queued ones are shown, each distinct text once.
class MessageGuard {
 public:
  MessageGuard();
  ~MessageGuard();
  MessageGuard(const MessageGuard&) = delete;
  MessageGuard& operator=(const MessageGuard&) = delete;
};

// Test recorder: installs itself on construction, restores the previous
// handler on destruction.
class MessageRecorder {
 public:
  struct Entry {
    std::string text;
    MsgIcon icon;
    MsgButtons buttons;
  };
  MessageRecorder();
  ~MessageRecorder();
  // Answers given in order; when they run out, Ok (or Yes for Yes/No boxes).
  void ScriptAnswers(std::vector<MsgAnswer> answers);
  const std::vector<Entry>& Entries() const { return entries_; }
  std::vector<std::string> Texts() const;
  void Clear() { entries_.clear(); }

 private:
  MsgAnswer Record(std::string_view text, MsgIcon icon, MsgButtons buttons);

  mutable std::mutex mutex_;  // messages may come from worker threads
  std::vector<Entry> entries_;
  std::vector<MsgAnswer> answers_;
  size_t next_ = 0;
  MessageHandler previous_;
};

}  // namespace vz
