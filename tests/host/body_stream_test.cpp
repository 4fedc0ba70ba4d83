// The stream a file body is served through: exactly the announced length, and
// a failure rather than a short body when the file ends early.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "data_home_fixture.h"
#include "host/app/shell_gtk.h"

namespace kestrum::host {
namespace {

class BodyStream : public test::DataHomeTest {
 protected:
  // Reads the stream to its end; the error text when it fails.
  std::string readAll(std::uint64_t length, std::string* error) {
    test::writeFile(root / "body.bin", std::string(100, 'b'));
    GInputStream* stream = new_body_stream(::open((root / "body.bin").c_str(), O_RDONLY), length, nullptr, nullptr);
    std::string out;
    char buffer[4096];
    for (;;) {
      GError* failure = nullptr;
      const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &failure);
      if (n < 0) {
        *error = failure->message;
        g_error_free(failure);
        break;
      }
      if (n == 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    g_object_unref(stream);
    return out;
  }
};

TEST_F(BodyStream, GivesExactlyTheAnnouncedLengthAndFailsWhenTheFileEndsEarly) {
  std::string error;
  EXPECT_EQ(readAll(100, &error), std::string(100, 'b'));
  EXPECT_EQ(error, "");
  EXPECT_EQ(readAll(40, &error), std::string(40, 'b'));  // the file grew since it was answered
  EXPECT_EQ(error, "");
  readAll(250, &error);  // the file was cut short while it was served
  EXPECT_EQ(error, "The file ended before its announced length");
}

}  // namespace
}  // namespace kestrum::host
