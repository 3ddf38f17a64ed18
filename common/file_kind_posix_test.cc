// The open for reading on POSIX systems, against what a path may name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/file_kind.h"

namespace varnek {
namespace {

// A folder of the test's own, removed with what it holds.
class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "file_kind.XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  bool made() const { return !path_.empty(); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST(OpenRegularFile, OpensOnlyARegularFile) {
  Folder dir;
  ASSERT_TRUE(dir.made());
  std::string file = dir.file("a.wad");
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("PWAD", out);
  std::fclose(out);
  ASSERT_EQ(mkdir(dir.file("folder.wad").c_str(), 0700), 0);
  ASSERT_EQ(symlink(file.c_str(), dir.file("link.wad").c_str()), 0);

  for (const std::string& name : {file, dir.file("link.wad")}) {
    bool notRegular = true;
    std::FILE* stream = openRegularFile(name.c_str(), &notRegular);
    ASSERT_NE(stream, nullptr) << name;
    EXPECT_FALSE(notRegular);
    // Blocking again, and reading from the start.
    char bytes[5] = {};
    EXPECT_EQ(std::fread(bytes, 1, 4, stream), 4u);
    EXPECT_STREQ(bytes, "PWAD");
    EXPECT_EQ(fcntl(fileno(stream), F_GETFL) & O_NONBLOCK, 0);
    std::fclose(stream);
  }

  bool notRegular = false;
  EXPECT_EQ(openRegularFile(dir.file("folder.wad").c_str(), &notRegular), nullptr);
  EXPECT_TRUE(notRegular);

  notRegular = true;
  errno = 0;
  EXPECT_EQ(openRegularFile(dir.file("missing.wad").c_str(), &notRegular), nullptr);
  EXPECT_FALSE(notRegular);
  EXPECT_EQ(errno, ENOENT);
}

// A FIFO in place of a file is refused by the open itself, which must not
// wait for a writer.  Should it wait, a writer is opened after a while to
// let it go, so that the test fails instead of hanging.
TEST(OpenRegularFile, RefusesAFifoWithoutWaitingForAWriter) {
  Folder dir;
  ASSERT_TRUE(dir.made());
  std::string fifo = dir.file("pipe.wad");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> returned{false};
  bool notRegular = false;
  std::FILE* stream = nullptr;
  std::thread opener([&] {
    stream = openRegularFile(fifo.c_str(), &notRegular);
    returned = true;
  });
  for (int i = 0; i < 1000 && !returned; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bool returnedAlone = returned;
  int writer = -1;
  if (!returnedAlone) writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  opener.join();
  if (writer >= 0) close(writer);
  EXPECT_TRUE(returnedAlone) << "the open waited for a writer";
  EXPECT_EQ(stream, nullptr);
  EXPECT_TRUE(notRegular);
  if (stream != nullptr) std::fclose(stream);
}

}  // namespace
}  // namespace varnek
