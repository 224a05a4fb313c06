#include "platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace korvid {
namespace {

bool isDevNull(int fd) {
  struct stat shown, null;
  return fstat(fd, &shown) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(shown.st_mode) &&
         shown.st_rdev == null.st_rdev;
}

// In a child with the descriptors of `closed` closed and the others on a
// pipe: after the call each closed one is /dev/null, the open ones are
// untouched, and a file opened next gets a descriptor above 2. Output to a
// closed one that /dev/null holds vanishes, or fails when asked to.
TEST(StandardStreamsTest, ClosedDescriptorsGetDevNull) {
  const std::vector<std::vector<int>> cases = {{1}, {0}, {2}, {0, 2}, {0, 1, 2}, {}};
  for (NullOutput output : {NullOutput::discarded, NullOutput::failing}) {
    for (const std::vector<int>& closed : cases) {
      SCOPED_TRACE(::testing::PrintToString(closed) +
                   (output == NullOutput::failing ? " failing" : " discarded"));
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      pid_t child = fork();
      if (child == 0) {
        for (int fd = 0; fd <= 2; ++fd) dup2(ends[fd == 0 ? 0 : 1], fd);
        for (int fd : closed) close(fd);
        bool ok = attachNullToClosedStandardStreams(output);
        for (int fd = 0; fd <= 2; ++fd) {
          bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
          ok = ok && isDevNull(fd) == wasClosed;
          if (wasClosed && fd > 0)
            ok = ok && (write(fd, "x", 1) == 1) == (output == NullOutput::discarded);
        }
        int next = open("/dev/null", O_RDONLY);
        _exit(ok && next > 2 ? 0 : 1);
      }
      close(ends[0]);
      close(ends[1]);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

}  // namespace
}  // namespace korvid
