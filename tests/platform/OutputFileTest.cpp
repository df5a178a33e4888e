// The output file: the target is replaced whole and only on Commit, links
// stay links, anything but a regular file is refused, the new file has a
// new file's mode, long names work, errors name the target, and signals or
// dropped outputs leave no temporary file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "TestUtil.h"
#include "platform/OutputFile.h"

namespace {

namespace fs = std::filesystem;

class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("outputfile_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Names in a folder of the test, sorted.
  std::vector<std::string> Entries(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir / sub)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
};

std::string ReadText(const std::string& name) {
  TMemoryStream ms;
  ms.LoadFromFile(name);
  return std::string(ms.Bytes().begin(), ms.Bytes().end());
}

void WriteText(const std::string& name, const std::string& text) {
  TMemoryStream(StringBytes(text)).SaveToFile(name);
}

void Put(TOutputFile& out, const std::string& text) {
  out.Stream().Write(text.data(), text.size());
}

TEST_F(OutputFiles, TheTargetIsReplacedOnlyOnCommit) {
  using TTemp = TOutputFile::TTemp;
  for (TTemp kind : {TTemp::Unnamed, TTemp::Named}) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(kind == TTemp::Named ? "named, " : "unnamed, ") +
                   (existing ? "replacing" : "new"));
      const std::string target = Path("movie.swf");
      fs::remove(target);
      if (existing) WriteText(target, "old contents, longer than the new");
      {
        TOutputFile out(target, kind);
        EXPECT_EQ(out.Target(), target);
        EXPECT_EQ(out.Named(), kind == TTemp::Named);
        const fs::path temp = out.TempPath();
        if (kind == TTemp::Named) {
          // A short hidden name of its own, in the target's folder.
          EXPECT_EQ(temp.parent_path(), dir);
          EXPECT_EQ(temp.filename().string().size(), 9u);
          EXPECT_EQ(temp.filename().string().substr(0, 3), ".ss");
        } else {
          // Nothing in the folder while the file is written.
          EXPECT_EQ(Entries().size(), existing ? 1u : 0u);
        }
        Put(out, "new");
        out.Stream().SetPosition(0);
        Put(out, "N");
        EXPECT_EQ(fs::exists(target), existing);
        if (existing) {
          EXPECT_EQ(ReadText(target), "old contents, longer than the new");
        }
        out.Commit();
        if (kind == TTemp::Named) {
          EXPECT_FALSE(fs::exists(temp));
        }
      }
      EXPECT_EQ(ReadText(target), "New");
      EXPECT_EQ(Entries(), std::vector<std::string>{"movie.swf"});
    }
  }
}

TEST_F(OutputFiles, WritersThatWantANameOpenTheTempPath) {
  // As the video encoder does: its own descriptor, by the name, truncating.
  for (TOutputFile::TTemp kind : {TOutputFile::TTemp::Unnamed, TOutputFile::TTemp::Named}) {
    const std::string target = Path("clip.mp4");
    {
      TOutputFile out(target, kind);
      const int fd = open(out.TempPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      ASSERT_GE(fd, 0) << out.TempPath();
      ASSERT_EQ(write(fd, "video", 5), 5);
      close(fd);
      out.Commit();
    }
    EXPECT_EQ(ReadText(target), "video");
    EXPECT_EQ(Entries(), std::vector<std::string>{"clip.mp4"});
  }
}

TEST_F(OutputFiles, ADroppedOutputLeavesNothing) {
  const std::string target = Path("movie.swf");
  WriteText(target, "old");
  {
    TOutputFile out(target);
    Put(out, "new");
  }
  {
    TOutputFile out(Path("fresh.swf"));
    Put(out, "new");
  }
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"movie.swf"});
}

TEST_F(OutputFiles, TheNewFileHasANewFilesMode) {
  struct Case {
    mode_t umask;
    mode_t oldMode;
    mode_t mode;
  };
  const Case cases[] = {{022, 0600, 0644}, {027, 0755, 0640}, {0, 0600, 0666}, {077, 0644, 0600}};
  const std::string target = Path("page.html");
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask));
    WriteText(target, "old");
    ASSERT_EQ(chmod(target.c_str(), c.oldMode), 0);
    const mode_t saved = umask(c.umask);
    {
      TOutputFile out(target);
      out.Commit();
    }
    umask(saved);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

TEST_F(OutputFiles, LinksStayLinks) {
  fs::create_directories(dir / "real");
  struct Case {
    const char* name;
    std::function<void()> make;  // makes dir/out.swf a link
    const char* file;            // the file written, under dir
  };
  const Case cases[] = {
      {"link to a file",
       [this] {
         WriteText(Path("real/a.swf"), "old");
         fs::create_symlink("real/a.swf", dir / "out.swf");
       },
       "real/a.swf"},
      {"link to a link to a file",
       [this] {
         WriteText(Path("real/a.swf"), "old");
         fs::create_symlink(dir / "real/a.swf", dir / "real/b.swf");
         fs::create_symlink(dir / "real/b.swf", dir / "out.swf");
       },
       "real/a.swf"},
      {"link to nothing yet", [this] { fs::create_symlink("real/new.swf", dir / "out.swf"); },
       "real/new.swf"},
      {"chain to nothing yet",
       [this] {
         fs::create_symlink("new.swf", dir / "real/b.swf");
         fs::create_symlink("real/b.swf", dir / "out.swf");
       },
       "real/new.swf"},
  };
  for (TOutputFile::TTemp kind : {TOutputFile::TTemp::Unnamed, TOutputFile::TTemp::Named}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == TOutputFile::TTemp::Named ? ", named" : ""));
      fs::remove(dir / "out.swf");
      fs::remove_all(dir / "real");
      fs::create_directories(dir / "real");
      c.make();
      {
        TOutputFile out(Path("out.swf"), kind);
        // Beside the file it replaces, so that the rename stays in one
        // folder.
        if (kind == TOutputFile::TTemp::Named) {
          EXPECT_EQ(fs::path(out.TempPath()).parent_path(), fs::canonical(dir / "real"));
        }
        Put(out, "new");
        out.Commit();
      }
      EXPECT_TRUE(fs::is_symlink(dir / "out.swf"));
      EXPECT_EQ(ReadText(Path(c.file)), "new");
      EXPECT_EQ(ReadText(Path("out.swf")), "new");
      for (const std::string& name : Entries("real")) EXPECT_NE(name.substr(0, 3), ".ss");
    }
  }
}

TEST_F(OutputFiles, OnlyRegularFilesAreReplaced) {
  ASSERT_EQ(mkfifo(Path("pipe.swf").c_str(), 0644), 0);
  fs::create_directories(dir / "folder.swf");
  fs::create_symlink(dir / "pipe.swf", dir / "link.swf");
  const std::string names[] = {Path("pipe.swf"), Path("folder.swf"), Path("link.swf"), "/dev/null",
                               Path("folder.swf") + "/"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    try {
      TOutputFile out(name);
      ADD_FAILURE() << "accepted";
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot create file \"" + name + "\": it exists and is not a regular file");
    }
  }
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.swf", "link.swf", "pipe.swf"}));
  EXPECT_TRUE(Entries("folder.swf").empty());
}

TEST_F(OutputFiles, AnyNameTheFileSystemTakesWorks) {
  for (std::size_t length : {253u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".swf";
    TOutputFile out(Path(name));
    Put(out, "long");
    out.Commit();
    EXPECT_EQ(ReadText(Path(name)), "long");
    fs::remove(Path(name));
  }
}

TEST_F(OutputFiles, ErrorsNameTheTarget) {
  const std::string missing = Path("missing/x.swf");
  try {
    TOutputFile out(missing);
    ADD_FAILURE() << "created";
  } catch (const EFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + missing + "\". No such file or directory");
  }
  // A write that fails (here past the file size limit) names the target,
  // never the temporary file. In a child, which the limit would otherwise
  // follow.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const std::string target = Path("big.swf");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string message = "no error";
    try {
      TOutputFile out(target);
      const std::string block(100000, 'x');
      Put(out, block);
      out.Commit();
    } catch (const EFileError& e) {
      message = e.what();
    }
    (void)!write(pipeFds[1], message.data(), message.size());
    _exit(0);
  }
  close(pipeFds[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) message.append(buf, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(message.rfind("Cannot write file \"" + target + "\". File too large", 0), 0u)
      << message;
  EXPECT_TRUE(Entries().empty());
}

// The saving child: a fresh copy of the test program, so that no handler is
// installed yet (as in a program that has just started), which does this
// before any test runs when the environment asks for it. It starts
// replacing the target (and a second file), says so through the pipe and
// waits to be killed. With OUTPUT_CHILD_OWN_HANDLER the program has a
// handler of its own first, which removes the pending files itself and
// exits with 3.
bool SaveUntilKilledWhenAsked() {
  const char* target = std::getenv("OUTPUT_CHILD_TARGET");
  const char* readyFd = std::getenv("OUTPUT_CHILD_READY_FD");
  if (!target || !readyFd) return false;
  if (std::getenv("OUTPUT_CHILD_OWN_HANDLER")) {
    struct sigaction sa {};
    sa.sa_handler = [](int) {
      RemovePendingOutputFiles();
      _exit(3);
    };
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
  }
  const auto kind =
      std::getenv("OUTPUT_CHILD_NAMED") ? TOutputFile::TTemp::Named : TOutputFile::TTemp::Unnamed;
  try {
    TOutputFile first(target, kind);
    TOutputFile second(std::string(target) + ".html", kind);
    const std::string block(200000, 'x');
    first.Stream().Write(block.data(), block.size());
    second.Stream().Write(block.data(), 10);
    (void)!write(std::atoi(readyFd), "1", 1);
    for (;;) pause();
  } catch (...) {
    _exit(2);
  }
}
[[maybe_unused]] const bool savingChild = SaveUntilKilledWhenAsked();

pid_t StartSaving(const std::string& target, bool ownHandler, int& ready, bool named = false) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child != 0) {
    close(fds[1]);
    ready = fds[0];
    return child;
  }
  close(fds[0]);
  const int quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, 1);
  dup2(quiet, 2);
  setenv("OUTPUT_CHILD_TARGET", target.c_str(), 1);
  setenv("OUTPUT_CHILD_READY_FD", std::to_string(fds[1]).c_str(), 1);
  if (ownHandler) setenv("OUTPUT_CHILD_OWN_HANDLER", "1", 1);
  if (named) setenv("OUTPUT_CHILD_NAMED", "1", 1);
  // The signals the child is to get must not be ignored or blocked.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execl("/proc/self/exe", "test_platform", static_cast<char*>(nullptr));
  _exit(4);
}

TEST_F(OutputFiles, SignalsLeaveNoTemporaryFile) {
  const std::string target = Path("movie.swf");
  struct Case {
    int sig;
    bool ownHandler;
    bool named;
  };
  const Case cases[] = {{SIGINT, false, true},  {SIGTERM, false, true}, {SIGINT, true, true},
                        {SIGTERM, true, true},  {SIGINT, false, false}, {SIGTERM, true, false},
                        {SIGKILL, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.ownHandler ? ", own handler" : "") +
                 (c.named ? ", named" : ", unnamed"));
    WriteText(target, "old");
    int ready = -1;
    const pid_t child = StartSaving(target, c.ownHandler, ready, c.named);
    ASSERT_GT(child, 0);
    char b = 0;
    ASSERT_EQ(read(ready, &b, 1), 1);
    close(ready);
    // Both temporary files are in the folder while the child waits, or
    // neither has a name yet.
    EXPECT_EQ(Entries().size(), c.named ? 3u : 1u);
    kill(child, c.sig);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.ownHandler) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 3);
    } else {
      // Ended by the signal itself, as without the handler.
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.sig);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"movie.swf"});
    EXPECT_EQ(ReadText(target), "old");
  }
}

TEST_F(OutputFiles, TheNextOutputRemovesWhatAKilledOneLeft) {
  const std::string target = Path("movie.swf");
  WriteText(target, "old");
  int ready = -1;
  const pid_t child = StartSaving(target, false, ready, true);
  ASSERT_GT(child, 0);
  char b = 0;
  ASSERT_EQ(read(ready, &b, 1), 1);
  close(ready);
  ASSERT_EQ(Entries().size(), 3u);
  // The files of a live output are its own: another output leaves them.
  { TOutputFile out(Path("other.swf")); }
  EXPECT_EQ(Entries().size(), 3u);
  // Killed past any handler, the child leaves both; the next output into
  // the folder removes them.
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(Entries().size(), 3u);
  {
    TOutputFile out(Path("other.swf"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"movie.swf"});
    Put(out, "other");
    out.Commit();
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"movie.swf", "other.swf"}));
  EXPECT_EQ(ReadText(target), "old");
}

TEST_F(OutputFiles, OnlyLeftoversOfItsOwnAreRemoved) {
  fs::create_directories(dir / "elsewhere");
  WriteText(Path("elsewhere/file"), "x");
  // Names of another form, and files of that name that no output makes.
  const std::string others[] = {".ssabc12",  ".ssabc1234", ".ssabc-12", "ssabc1234",
                                ".SSabc123", ".ssabc12~",  "x.ssabc123"};
  for (const std::string& name : others) WriteText(Path(name), "keep");
  fs::create_directories(dir / ".ssfolder");
  fs::create_symlink(dir / "elsewhere/file", dir / ".sslink01");
  WriteText(Path(".sshard01"), "keep");
  fs::create_hard_link(dir / ".sshard01", dir / "elsewhere/hard");
  std::vector<std::string> kept(std::begin(others), std::end(others));
  kept.insert(kept.end(), {".ssfolder", ".sshard01", ".sslink01", "elsewhere"});
  if (geteuid() == 0) {
    WriteText(Path(".ssother1"), "keep");
    ASSERT_EQ(chown(Path(".ssother1").c_str(), 65534, 65534), 0);
    kept.push_back(".ssother1");
  }
  // Held by a live output (here: locked by this process through its own
  // descriptor).
  WriteText(Path(".sshel1d0"), "keep");
  const int held = open(Path(".sshel1d0").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  kept.push_back(".sshel1d0");
  // The one leftover.
  WriteText(Path(".ssleft01"), "gone");
  std::sort(kept.begin(), kept.end());
  {
    TOutputFile out(Path("out.swf"));
    EXPECT_EQ(Entries(), kept);
  }
  close(held);
  EXPECT_EQ(ReadText(Path(".sslink01")), "x");
}

TEST_F(OutputFiles, AFolderMadeReadOnlyIsNoSilentLeftover) {
  // In a child that is not root (root writes into any folder): it makes the
  // folder read-only before Commit, and says what it got.
  for (TOutputFile::TTemp kind : {TOutputFile::TTemp::Unnamed, TOutputFile::TTemp::Named}) {
    const bool named = kind == TOutputFile::TTemp::Named;
    SCOPED_TRACE(named ? "named" : "unnamed");
    if (geteuid() == 0) {
      ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(5);
      // Changing users leaves /proc/self/fd to root otherwise.
      prctl(PR_SET_DUMPABLE, 1);
      std::string report;
      try {
        TOutputFile out(Path("movie.swf"), kind);
        Put(out, "new");
        chmod(dir.c_str(), 0555);
        out.Commit();
        report = "committed";
      } catch (const EFileError& e) {
        report = e.what();
      }
      chmod(dir.c_str(), 0755);
      report += "\n" + std::to_string(Entries().size());
      // Writable again: the next output removes what was left.
      { TOutputFile next(Path("next.swf")); }
      report += "\n" + std::to_string(Entries().size());
      (void)!write(fds[1], report.data(), report.size());
      _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, n);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string failed =
        "Cannot create file \"" + Path("movie.swf") + "\". Permission denied";
    if (named) {
      EXPECT_EQ(report.rfind(failed + " (the unfinished file \"" + Path(".ss"), 0), 0u) << report;
      EXPECT_NE(report.find("could not be removed: Permission denied)\n1\n0"), std::string::npos)
          << report;
    } else {
      EXPECT_EQ(report, failed + "\n0\n0");
    }
    EXPECT_TRUE(Entries().empty());
  }
}

}  // namespace
