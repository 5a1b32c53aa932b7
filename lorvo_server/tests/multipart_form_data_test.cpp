/*
 * Tests MultipartFormData. isMediaType decides which texts may stand as a part's Content-Type. The
 * body lists the parts in the order they were added and closes with the final boundary. A name,
 * file name or media type that would break a part header is refused with std::invalid_argument.
 */
#include "lorvo_server_gateway/multipart_form_data.h"

#include <gtest/gtest.h>

namespace lorvo_server {
namespace {

TEST(MultipartFormDataTest, TellsMediaTypesFromOtherTexts) {
  struct Case {
    const char *text;
    bool mediaType;
  };
  // A media type is accepted as type "/" subtype, optionally followed by ";" name=value parameters
  // with quoted or plain values. A missing type or subtype, a space, a trailing ";", a parameter
  // without a value, CR LF or an unclosed quote is refused.
  const Case cases[] = {
      {"audio/aac", true},
      {"audio/x-m4a", true},
      {"text/plain; charset=utf-8", true},
      {"text/plain;charset=\"utf-8\";q=1", true},
      {"application/vnd.api+json", true},
      {"", false},
      {"audio", false},
      {"audio/", false},
      {"/aac", false},
      {"audio aac", false},
      {"audio/aac;", false},
      {"audio/aac; charset", false},
      {"audio/aac\r\nX-Injected: 1", false},
      {"audio/aac; name=\"open", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(isMediaType(c.text), c.mediaType) << c.text;
  }
}

TEST(MultipartFormDataTest, WritesFieldsThenTheFileInTheOrderAdded) {
  // A fixed boundary makes the body predictable byte for byte.
  MultipartFormData form("XYZ");
  form.addField("b_first", "1");
  // The non-ASCII value gets a "text/plain; charset=utf-8" header, while the ASCII value "1" above
  // gets none.
  form.addField("a_second", "Grüße");
  // The length 7 is given explicitly because the data holds a NUL. The "--XY" inside it shares a
  // prefix with the boundary and must still be copied unchanged.
  form.addFile("file", "recording.m4a", "audio/aac", QByteArray("\x00\x01--XY", 7));
  EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=XYZ");
  // Each part is written as "--" boundary, its headers, an empty line, the content and CR LF. The
  // body ends with "--XYZ--" CR LF.
  EXPECT_EQ(form.body(), QByteArray("--XYZ\r\n"
                                    "Content-Disposition: form-data; name=\"b_first\"\r\n"
                                    "\r\n"
                                    "1\r\n"
                                    "--XYZ\r\n"
                                    "Content-Disposition: form-data; name=\"a_second\"\r\n"
                                    "Content-Type: text/plain; charset=utf-8\r\n"
                                    "\r\n"
                                    "Grüße\r\n"
                                    "--XYZ\r\n"
                                    "Content-Disposition: form-data; name=\"file\"; "
                                    "filename=\"recording.m4a\"\r\n"
                                    "Content-Type: audio/aac\r\n"
                                    "\r\n") +
                             QByteArray("\x00\x01--XY", 7) + "\r\n--XYZ--\r\n");
}

TEST(MultipartFormDataTest, RefusesWhatWouldBreakAPartHeader) {
  MultipartFormData form("XYZ");
  EXPECT_THROW(form.addFile("file", "recording.m4a", "audio aac", "x"), std::invalid_argument);
  EXPECT_THROW(form.addFile("file", "recording.m4\"a", "audio/aac", "x"), std::invalid_argument);
  EXPECT_THROW(form.addFile("file", "recording.\r\nm4a", "audio/aac", "x"), std::invalid_argument);
  EXPECT_THROW(form.addField("na\"me", "x"), std::invalid_argument);
  // Because a refused part adds nothing, the body holds only the closing delimiter.
  EXPECT_EQ(form.body(), "--XYZ--\r\n") << "a refused part leaves nothing behind";
  // The default constructor chooses a new boundary for each form.
  EXPECT_NE(MultipartFormData().boundary(), MultipartFormData().boundary());
}

} // namespace
} // namespace lorvo_server
