// The password of -p read from a pipe: straight from the descriptor, so
// that no stdio buffer reads ahead and keeps the rest of the line (or the
// lines behind it), and never more than one byte beyond the longest
// password. Standard input is pointed at a file for the test; where its
// offset ends up shows exactly what was read.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "moq/cli_password.h"
#include "testlib/temp_dir.h"

namespace {

// Standard input taken from a file for the life of the object.
class InputFromFile {
public:
  explicit InputFromFile(const std::string& path) : saved_(dup(STDIN_FILENO)) {
    const int fd = open(path.c_str(), O_RDONLY);
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
  ~InputFromFile() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  InputFromFile(const InputFromFile&) = delete;
  InputFromFile& operator=(const InputFromFile&) = delete;

  static off_t Consumed() { return lseek(STDIN_FILENO, 0, SEEK_CUR); }

private:
  int saved_;
};

TEST(PipedPassword, ReadsOneLineAndNotAByteTooMuch) {
  const std::string longest(MaxPasswordLength, 'p');
  struct Case {
    std::string input;
    PasswordResult result;
    std::string password;
    off_t consumed;
  };
  const Case cases[] = {
      {"secret\nthe rest of the input", PasswordResult::Given, "secret", 7},
      {"secret\r\nnext", PasswordResult::Given, "secret", 8},
      {"secret", PasswordResult::Given, "secret", 6},
      {longest + "\r\nnext", PasswordResult::Given, longest, MaxPasswordLength + 2},
      {longest + "p\n", PasswordResult::TooLong, "", MaxPasswordLength + 1},
      // Megabytes without a line end: refused after the limit, not read whole.
      {std::string(4 << 20, 'x'), PasswordResult::TooLong, "", MaxPasswordLength + 1},
      {longest + "\rx", PasswordResult::TooLong, "", MaxPasswordLength + 2},
      {"\nsecret\n", PasswordResult::Cancelled, "", 1},
      {"", PasswordResult::Cancelled, "", 0},
  };
  TempDir dir;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    dir.Write("input", c.input);
    InputFromFile input(dir.Path("input"));
    std::string password = "stale";
    EXPECT_EQ(ObtainPassword(SystemConsole(), false, password), c.result);
    EXPECT_EQ(password, c.password);
    EXPECT_EQ(InputFromFile::Consumed(), c.consumed);
  }
}

}  // namespace
