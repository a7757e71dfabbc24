// Two programs on one home: the second refuses to start and names the home
// and the running program's process; a lock left by a process that died
// blocks nobody. The instances are real processes: this test program run
// again with a role, doing the program's start-up on the shared home.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "tests/support/testhome.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kRoleVariable = "VZ_INSTANCE_ROLE";
constexpr const char* kHomeVariable = "VZ_INSTANCE_HOME";

// One instance in a process of its own; its standard output is read here.
class Instance {
 public:
  Instance(const std::string& role, const std::string& home) {
    int out[2], in[2];
    if (::pipe(out) != 0 || ::pipe(in) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind(kRoleVariable, 0) != 0 && entry.rfind(kHomeVariable, 0) != 0) env.push_back(entry);
    }
    env.push_back(std::string(kRoleVariable) + "=" + role);
    env.push_back(std::string(kHomeVariable) + "=" + home);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = vz::ProgramPath().string();
    std::string filter = "--gtest_filter=SecondInstanceRole.Run";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = ::fdopen(out[0], "r");
  }
  ~Instance() {
    if (toChild_ >= 0) ::close(toChild_);
    if (pid_ > 0) Wait();
    if (fromChild_) std::fclose(fromChild_);
  }
  bool Started() const { return pid_ > 0 && fromChild_; }
  pid_t Pid() const { return pid_; }
  // The next line the instance writes; false at its end.
  bool Line(std::string& line) {
    char buffer[4096];
    if (!fromChild_ || !std::fgets(buffer, sizeof buffer, fromChild_)) return false;
    line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return true;
  }
  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  int Wait() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  FILE* fromChild_ = nullptr;
};

// The instance's side: start up on the shared home, say how it went, and
// ("hold") keep running until told to end or killed.
TEST(SecondInstanceRole, Run) {
  const char* role = std::getenv(kRoleVariable);
  const char* home = std::getenv(kHomeVariable);
  if (!role || !home) GTEST_SKIP() << "run by SecondInstance tests only";
  std::error_code ec;
  fs::remove_all(vz::test::TestHome(), ec);  // this process works on the shared home
  ::setenv("VERLUNRZ_HOME", home, 1);
  vz::ResetProfilesForTests();
  vz::MessageRecorder messages;
  const bool started = theApp.InitInstance({});
  std::printf("%s %d\n", started ? "started" : "refused", static_cast<int>(::getpid()));
  for (const std::string& text : messages.Texts()) std::printf("message %s\n", text.c_str());
  std::printf("end\n");
  std::fflush(stdout);
  if (started && std::string(role) == "hold") {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
  }
  theApp.DeleteMainFrame();
  std::fflush(stdout);
  std::_Exit(0);  // the shared home is not this process's to remove
}

struct Report {
  bool started = false;
  pid_t pid = 0;
  std::vector<std::string> messages;
};

Report ReadReport(Instance& instance) {
  Report r;
  // The test framework's own lines come first.
  std::string line;
  bool found = false;
  while (!found && instance.Line(line))
    found = line.rfind("started ", 0) == 0 || line.rfind("refused ", 0) == 0;
  if (!found) return r;
  r.started = line.rfind("started ", 0) == 0;
  r.pid = static_cast<pid_t>(std::atoi(line.c_str() + line.find(' ') + 1));
  while (instance.Line(line) && line != "end")
    if (line.rfind("message ", 0) == 0) r.messages.push_back(line.substr(8));
  return r;
}

bool Names(const std::vector<std::string>& texts, const std::string& what) {
  for (const std::string& t : texts)
    if (t.find(what) != std::string::npos) return true;
  return false;
}

TEST(SecondInstance, TheSecondOnAHomeRefusesAndADeadOnesLockBlocksNobody) {
  // A home of its own: this process may hold the test home already.
  struct HomeScope {
    const std::string kept = std::getenv("VERLUNRZ_HOME");
    ~HomeScope() {
      theApp.DeleteMainFrame();
      ::setenv("VERLUNRZ_HOME", kept.c_str(), 1);
      vz::ResetProfilesForTests();
    }
  } scope;
  const std::string home = (fs::path(vz::test::TestHome()) / "shared-home").string();
  std::error_code ec;
  fs::remove_all(home, ec);
  fs::create_directories(home);
  ::setenv("VERLUNRZ_HOME", home.c_str(), 1);
  vz::ResetProfilesForTests();
  const fs::path temp = vz::MapPath("c:\\verluntemp.tmp");

  // A first instance that holds the home, then dies without a word.
  {
    Instance first("hold", home);
    ASSERT_TRUE(first.Started());
    const Report r = ReadReport(first);
    ASSERT_TRUE(r.started) << (r.messages.empty() ? "" : r.messages.back());
    // While it runs, a second is refused.
    Instance second("once", home);
    const Report refused = ReadReport(second);
    EXPECT_FALSE(refused.started);
    EXPECT_TRUE(Names(refused.messages, home)) << (refused.messages.empty() ? "" : refused.messages[0]);
    EXPECT_TRUE(Names(refused.messages, std::to_string(r.pid))) << (refused.messages.empty() ? "" : refused.messages[0]);
    first.Kill();
    first.Wait();
  }

  // The dead instance's lock does not block this one.
  vz::MessageRecorder messages;
  ASSERT_TRUE(theApp.InitInstance({}));
  EXPECT_FALSE(Names(messages.Texts(), "уже запущена"));

  // Another start on this home while this one runs is refused, naming this
  // process; it leaves this instance's files alone.
  ASSERT_TRUE(theApp.m_pMainFrame);
  const auto before = fs::exists(temp) ? fs::last_write_time(temp) : fs::file_time_type{};
  Instance third("once", home);
  const Report refused = ReadReport(third);
  EXPECT_EQ(third.Wait(), 0);
  EXPECT_FALSE(refused.started);
  ASSERT_EQ(refused.messages.size(), 1u) << "the refusal, nothing of the board or the folders";
  EXPECT_NE(refused.messages[0].find(home), std::string::npos) << refused.messages[0];
  EXPECT_NE(refused.messages[0].find(std::to_string(::getpid())), std::string::npos) << refused.messages[0];
  EXPECT_EQ(fs::exists(temp) ? fs::last_write_time(temp) : fs::file_time_type{}, before);
  theApp.DeleteMainFrame();

  // A program on another home starts beside it.
  const fs::path other = fs::path(home) / "other-home";
  fs::create_directories(other);
  Instance elsewhere("once", other.string());
  EXPECT_TRUE(ReadReport(elsewhere).started);
}

}  // namespace
