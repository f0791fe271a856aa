// Output files: regular files replaced whole or not at all, everything else written in
// place, nothing left behind on failure or on a signal.

#include "atomic_file.h"
#include "input_error.h"
#include "output_paths.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sorted because directory_iterator gives no fixed order and the tests compare with literal lists.
// Names starting with a dot are included, so a hidden leftover shows up too.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The Atomic_file is destroyed on return, so callers look at the folder after both the commit and
// the cleanup.
void write_through(const std::string& path, const std::string& text) {
  Atomic_file file(path);
  file.stream() << text;
  file.commit();
}

TEST(Atomic_file, ReplacesARegularFileKeepingItsModeAndLeavesNothingElse) {
  const std::string dir = scratch_dir("atomic_mode");
  write_text(dir + "/out.txt", "old");
  ::chmod((dir + "/out.txt").c_str(), 0640);
  write_through(dir + "/out.txt", "new");
  EXPECT_EQ(read_text(dir + "/out.txt"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/out.txt").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and keeps the permissions with the setuid, setgid
  // and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"out.txt"});
  fs::remove_all(dir);
}

TEST(Atomic_file, NameAtTheLengthLimitWorks) {
  const std::string dir = scratch_dir("atomic_long");
  // The limit is asked of the file system that holds the folder. With the name already at full
  // length, a temporary name built by adding to it would be too long to create.
  const std::string name(static_cast<std::size_t>(::pathconf(dir.c_str(), _PC_NAME_MAX)), 'n');
  write_through(dir + "/" + name, "new");
  EXPECT_EQ(read_text(dir + "/" + name), "new");
  EXPECT_EQ(names_in(dir), std::vector<std::string>{name});
  fs::remove_all(dir);
}

TEST(Atomic_file, LinksFifosAndDevicesAreWrittenInPlace) {
  const std::string dir = scratch_dir("atomic_special");
  write_text(dir + "/target.txt", "old");
  // A relative link target is resolved from the folder of the link, so this points at the
  // target.txt beside it.
  fs::create_symlink("target.txt", dir + "/link.txt");
  write_through(dir + "/link.txt", "through the link");
  // Renaming a new file over the link would turn it into a regular file and leave "old" in the
  // target; these two checks catch that.
  EXPECT_TRUE(fs::is_symlink(dir + "/link.txt"));
  EXPECT_EQ(read_text(dir + "/target.txt"), "through the link");

  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a fifo for writing blocks until somebody opens it for reading, so the reader needs its
  // own thread. It sees the end of the text once the writer has closed.
  auto reader = std::async(std::launch::async, [&] { return read_text(fifo); });
  write_through(fifo, "through the fifo");
  EXPECT_EQ(reader.get(), "through the fifo");
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A device of its own, as /dev/null is: only root may make one.
  std::vector<std::string> expected = {"fifo", "link.txt", "target.txt"};
  const std::string null = dir + "/null";
  // Without the privilege mknod fails, the device part is skipped and three names stay expected.
  // Device 1, 3 is the null device on Linux.
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    write_through(null, "gone");
    EXPECT_TRUE(fs::is_character_file(null));
    // Index 2 lies between "link.txt" and "target.txt", which keeps the list in the sorted order
    // of names_in.
    expected.insert(expected.begin() + 2, "null");
  }
  EXPECT_EQ(names_in(dir), expected);
  fs::remove_all(dir);
}

TEST(Atomic_file, FolderOrMissingFolderIsRefusedNamingThePath) {
  const std::string dir = scratch_dir("atomic_refused");
  // An existing folder, a file in a folder that does not exist, and an empty name. The wording is
  // checked for the first alone.
  for (const std::string& bad : {dir, dir + "/missing/out.txt", std::string()}) {
    try {
      Atomic_file file(bad);
      // Reached when the constructor did not throw. It records the failure and lets the loop go on
      // to the next path.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const Input_error& e) {
      if (bad == dir) {
        EXPECT_NE(std::string(e.what()).find("is a directory"), std::string::npos);
      }
    }
  }
  EXPECT_TRUE(names_in(dir).empty());
  fs::remove_all(dir);
}

TEST(Atomic_file, TwoOutputsAreWrittenBothOrNeither) {
  const std::string dir = scratch_dir("atomic_pair");
  write_text(dir + "/first.txt", "old");
  {
    // The second fails on writing: the first keeps its old content.
    Atomic_file first(dir + "/first.txt");
    // On Linux, writes to /dev/full fail with "no space left", so this output opens normally and
    // breaks later.
    Atomic_file second("/dev/full");
    first.stream() << "new";
    second.stream() << "new";
    EXPECT_THROW(commit_all({&first, &second}), Input_error);
  }
  EXPECT_EQ(read_text(dir + "/first.txt"), "old");
  {
    // The second fails on renaming, after the first is in place: the first is put back,
    // and a first that did not exist is removed again.
    Atomic_file first(dir + "/first.txt");
    Atomic_file fresh(dir + "/fresh.txt");
    Atomic_file second(dir + "/second.txt");
    // Made after second was opened, because a path that is already a folder is refused by the
    // constructor. Renaming a file onto a folder fails, which moves the error to the last step of
    // the commit.
    fs::create_directory(dir + "/second.txt");
    first.stream() << "new";
    // second stands last in the list, so first and fresh are already in place when it fails and
    // have to be undone.
    EXPECT_THROW(commit_all({&first, &fresh, &second}), Input_error);
  }
  EXPECT_EQ(read_text(dir + "/first.txt"), "old");
  // The second.txt left here is the folder made above; fresh.txt and the temporary files are gone.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"first.txt", "second.txt"}));
  fs::remove_all(dir);
}

TEST(Atomic_file, TerminatingSignalsLeaveNoTemporaryFile) {
  for (int signal : {SIGINT, SIGTERM}) {
    const std::string dir = scratch_dir("atomic_signal");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child dies inside raise, so the destructor of this object does not run and the cleanup
      // has to come from the signal handling. Should the signal not kill it, the child exits with
      // 0 and the status check below fails.
      Atomic_file file(dir + "/out.txt");
      file.stream() << "partial";
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The process must still die of the signal itself, not exit with a code, so that its parent
    // can tell what ended it.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_TRUE(names_in(dir).empty());
    fs::remove_all(dir);
  }
}

TEST(Output_paths, SameFileTwiceOrAnInputIsRefusedDevicesMayRepeat) {
  const std::string dir = scratch_dir("output_paths");
  write_text(dir + "/in.csv", "x");
  fs::create_symlink("in.csv", dir + "/alias.csv");
  struct Case {
    std::vector<std::string> outputs;
    bool refused;
  };
  // The names a.csv, b.csv and rel.csv do not exist, so spellings such as "/./" have to be matched
  // without a file to look at. alias.csv is a link to the input and counts as the input. An empty
  // name stands for an output not asked for, so two of them do not clash.
  const std::vector<Case> cases = {
      {{dir + "/a.csv", dir + "/b.csv"}, false},
      {{dir + "/a.csv", dir + "/./a.csv"}, true},
      {{"rel.csv", "./rel.csv"}, true},
      {{dir + "/in.csv"}, true},
      {{dir + "/alias.csv"}, true},
      {{"/dev/null", "/dev/null"}, false},
      {{"", ""}, false},
  };
  for (const Case& c : cases) {
    bool refused = false;
    try {
      check_output_paths(c.outputs, {dir + "/in.csv"});
    } catch (const Input_error&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refused) << c.outputs[0] << ' ' << c.outputs.back();
  }
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The search runs for minutes with its output open: stopped half-way it leaves nothing.
// (SIGINT is tested above: a shell starts background programs with it ignored.)
TEST(Atomic_file, TerminatedSearchLeavesNoTemporaryFile) {
  const std::string dir = scratch_dir("atomic_search");
  // The script starts the search in the background and polls up to 100 times, 0.05 s apart, about
  // 5 s in all, for a name containing "tmp". It then records the folder, sends SIGTERM and stores
  // the exit status that wait reports. The listing uses -A so that a hidden temporary file is
  // seen.
  write_text(dir + "/run.sh",
             std::string("'") + STRIDER_EVAL +
                 "' search found.txt 2>/dev/null & pid=$!\n"
                 "for i in $(seq 100); do [ -n \"$(ls -A | grep tmp)\" ] && break; sleep 0.05; "
                 "done\n"
                 "ls -A > seen\nkill -TERM $pid\nwait $pid\necho $? > status\n");
  run_program("/bin/sh", "run.sh", dir);
  // The temporary file was there while the search ran, and is gone after the signal.
  EXPECT_NE(read_text(dir + "/seen").find(".tmp"), std::string::npos) << read_text(dir + "/seen");
  // A shell reports death by signal as 128 plus its number: 128 + 15 for SIGTERM is 143.
  EXPECT_EQ(read_text(dir + "/status"), "143\n");
  // found.txt is missing from the list because the search was stopped before its commit.
  EXPECT_EQ(names_in(dir),
            (std::vector<std::string>{"run.sh", "seen", "status", "stderr.txt", "stdout.txt"}));
  fs::remove_all(dir);
}

}  // namespace
