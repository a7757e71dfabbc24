/*
 * Delivers messages to the installed handler, or to stderr when there is none. While a guard lives
 * on the calling thread, ShowMessage queues the message instead, and the end of the outermost
 * guard passes the queue to the dispatcher or shows it directly. The handler and dispatcher are
 * shared by all threads under g_mutex; the guard depth and queue belong to one thread.
 * MessageRecorder is itself a handler that puts the previous one back when it ends.
 */
#include "platform/message.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

namespace vz {
namespace {

std::mutex g_mutex;
MessageHandler g_handler;
HeldMessageDispatcher g_dispatcher;

struct Held {
  std::string text;
  MsgIcon icon;
  MsgButtons buttons;
};

// Being per thread, a guard does not hold back messages raised on other threads.
thread_local int t_guardDepth = 0;
thread_local std::vector<Held> t_held;

MsgAnswer Deliver(std::string_view text, MsgIcon icon, MsgButtons buttons) {
  MessageHandler handler;
  {
    // The handler is copied and called after the lock is released, since it may itself raise a
    // message or set a handler, which would deadlock on g_mutex.
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  if (handler) return handler(text, icon, buttons);
  std::fprintf(stderr, "VerlunRZ: %.*s\n", static_cast<int>(text.size()), text.data());
  return DefaultAnswer(buttons);
}

}  // namespace

MsgAnswer DefaultAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
      return MsgAnswer::Yes;
    case MsgButtons::RetryCancel:
      return MsgAnswer::Cancel;
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
      break;
  }
  return MsgAnswer::Ok;
}

MsgAnswer ShowMessage(std::string_view text, MsgIcon icon, MsgButtons buttons) {
  if (t_guardDepth > 0) {
    t_held.push_back({std::string(text), icon, buttons});
    // The caller goes on with this answer; the one given when the message is finally shown is
    // dropped.
    return DefaultAnswer(buttons);
  }
  return Deliver(text, icon, buttons);
}

MessageHandler SetMessageHandler(MessageHandler handler) {
  std::lock_guard lock(g_mutex);
  MessageHandler previous = std::move(g_handler);
  g_handler = std::move(handler);
  return previous;
}

MessageGuard::MessageGuard() { ++t_guardDepth; }

MessageGuard::~MessageGuard() {
  if (--t_guardDepth > 0) return;
  if (t_held.empty()) return;
  // Shared ownership keeps the messages alive if the dispatcher runs the function after this
  // destructor. The swap empties the thread's queue, so a guard used while they are shown starts
  // afresh.
  auto held = std::make_shared<std::vector<Held>>();
  held->swap(t_held);
  auto show = [held] {
    std::set<std::string> shown;
    for (const Held& h : *held) {
      // Only the text is compared, so the first icon and buttons win: A, B, A shows A and B.
      if (!shown.insert(h.text).second) continue;
      Deliver(h.text, h.icon, h.buttons);
    }
  };
  HeldMessageDispatcher dispatcher;
  {
    std::lock_guard lock(g_mutex);
    dispatcher = g_dispatcher;
  }
  if (dispatcher)
    dispatcher(show);
  else
    show();
}

void SetHeldMessageDispatcher(HeldMessageDispatcher dispatcher) {
  std::lock_guard lock(g_mutex);
  g_dispatcher = std::move(dispatcher);
}

MessageRecorder::MessageRecorder() {
  // The handler holds a pointer to this recorder, so nested recorders must end in reverse order of
  // construction.
  previous_ = SetMessageHandler(
      [this](std::string_view text, MsgIcon icon, MsgButtons buttons) { return Record(text, icon, buttons); });
}

MessageRecorder::~MessageRecorder() { SetMessageHandler(std::move(previous_)); }

void MessageRecorder::ScriptAnswers(std::vector<MsgAnswer> answers) {
  std::lock_guard lock(mutex_);
  answers_ = std::move(answers);
  next_ = 0;
}

MsgAnswer MessageRecorder::Record(std::string_view text, MsgIcon icon, MsgButtons buttons) {
  std::lock_guard lock(mutex_);
  entries_.push_back({std::string(text), icon, buttons});
  if (next_ < answers_.size()) return answers_[next_++];
  return DefaultAnswer(buttons);
}

std::vector<std::string> MessageRecorder::Texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.text);
  return out;
}

}  // namespace vz
