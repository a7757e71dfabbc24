/*
 * Checks the path of a message from ShowMessage to whoever answers it. Without a handler the text
 * goes to stderr and a default answer returns; a MessageRecorder takes the handler's place while
 * it lives. A MessageGuard holds messages back, and when the outermost one ends they are shown, or
 * passed to a dispatcher if one is set.
 */
#include "platform/message.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

using Texts = std::vector<std::string>;

TEST(Messages, WithoutAHandlerTheAnswerIsTheDefault) {
  // The previous handler is kept and put back at the end, as it is shared with the other tests.
  const MessageHandler saved = SetMessageHandler({});
  struct Case {
    MsgButtons buttons;
    MsgAnswer expected;
  } cases[] = {
      {MsgButtons::Ok, MsgAnswer::Ok},          {MsgButtons::OkCancel, MsgAnswer::Ok},
      {MsgButtons::YesNo, MsgAnswer::Yes},      {MsgButtons::YesNoCancel, MsgAnswer::Yes},
      {MsgButtons::RetryCancel, MsgAnswer::Cancel},
  };
  ::testing::internal::CaptureStderr();
  // The default agrees, with Ok or Yes, except for RetryCancel: Cancel there keeps a caller from
  // retrying forever with nobody to answer.
  for (const auto& c : cases) EXPECT_EQ(ShowMessage("Текст", MsgIcon::Stop, c.buttons), c.expected);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Текст"), std::string::npos);
  SetMessageHandler(saved);
}

TEST(Messages, RecorderKeepsTextsAndGivesScriptedAnswers) {
  MessageRecorder rec;
  // Answers are used up in the order of the calls, one for each message.
  rec.ScriptAnswers({MsgAnswer::No, MsgAnswer::Cancel});
  EXPECT_EQ(ShowMessage("Сохранить?", MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::No);
  EXPECT_EQ(ShowMessage("Повторить?", MsgIcon::Exclamation, MsgButtons::RetryCancel), MsgAnswer::Cancel);
  // Answers ran out: Ok, or Yes for Yes/No boxes.
  EXPECT_EQ(ShowMessage("Готово", MsgIcon::Information), MsgAnswer::Ok);
  EXPECT_EQ(ShowMessage("Ещё?", MsgIcon::Question, MsgButtons::YesNoCancel), MsgAnswer::Yes);
  ASSERT_EQ(rec.Entries().size(), 4u);
  EXPECT_EQ(rec.Entries()[0].icon, MsgIcon::Question);
  EXPECT_EQ(rec.Entries()[1].buttons, MsgButtons::RetryCancel);
  EXPECT_EQ(rec.Texts(), (Texts{"Сохранить?", "Повторить?", "Готово", "Ещё?"}));
  rec.Clear();
  EXPECT_TRUE(rec.Texts().empty());
}

TEST(Messages, RecordersNestAndRestoreThePreviousHandler) {
  MessageRecorder outer;
  {
    // The inner recorder takes over until its block ends; "inner" therefore never reaches the
    // outer one.
    MessageRecorder inner;
    ShowMessage("inner");
    EXPECT_EQ(inner.Texts(), Texts{"inner"});
  }
  ShowMessage("outer");
  EXPECT_EQ(outer.Texts(), Texts{"outer"});
}

TEST(Messages, GuardHoldsMessagesAndShowsEachTextOnceAfterwards) {
  MessageRecorder rec;
  rec.ScriptAnswers({MsgAnswer::No});
  {
    MessageGuard paint;
    // A held message cannot wait for an answer, so the caller gets the default Yes and not the
    // scripted No.
    EXPECT_EQ(ShowMessage("Диск полон", MsgIcon::Stop, MsgButtons::YesNo), MsgAnswer::Yes);
    EXPECT_EQ(ShowMessage("Повтор", MsgIcon::Stop, MsgButtons::RetryCancel), MsgAnswer::Cancel);
    {
      // The end of this nested guard shows nothing. Its messages join those of the outer guard,
      // where the repeated "Диск полон" is dropped: four calls leave three texts, in order of
      // first appearance.
      MessageGuard tick;
      ShowMessage("Диск полон", MsgIcon::Stop, MsgButtons::YesNo);
      ShowMessage("Другое");
    }
    EXPECT_TRUE(rec.Texts().empty()) << "nothing shows while the outer guard lives";
  }
  EXPECT_EQ(rec.Texts(), (Texts{"Диск полон", "Повтор", "Другое"}));
  EXPECT_EQ(rec.Entries()[0].icon, MsgIcon::Stop);
  // After the guard, messages show at once again.
  ShowMessage("Сразу");
  EXPECT_EQ(rec.Texts().back(), "Сразу");
}

TEST(Messages, HeldMessagesGoToTheDispatcher) {
  MessageRecorder rec;
  std::vector<std::function<void()>> posted;
  // The dispatcher receives a function that shows the held messages, and here it is stored to be
  // run later.
  SetHeldMessageDispatcher([&](std::function<void()> show) { posted.push_back(std::move(show)); });
  {
    MessageGuard guard;
    ShowMessage("A");
    ShowMessage("A");
  }
  {
    MessageGuard quiet;   // a guard that held nothing posts nothing
  }
  // Cleared before posted goes out of scope, since the dispatcher refers to it. The stored
  // function still works afterwards.
  SetHeldMessageDispatcher({});
  EXPECT_TRUE(rec.Texts().empty()) << "not shown at the end of the guard";
  // One function for both guards: the two equal texts were merged and the empty guard added none.
  ASSERT_EQ(posted.size(), 1u);
  posted.front()();
  EXPECT_EQ(rec.Texts(), Texts{"A"});
}

}  // namespace
}  // namespace vz
