#include "signal_safe_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace platform::crash_format {
namespace {

std::string textOf(const FixedText &text) {
  return std::string(text.data(), text.size());
}

TEST(SignalSafeFormatTest, UtcTimeFollowsTheCalendar) {
  struct Case {
    std::int64_t seconds;
    const char *expected;
  };
  const std::vector<Case> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {59, "1970-01-01T00:00:59Z"},
      {86399, "1970-01-01T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"}, // leap day of a year divisible by 400
      {951868800, "2000-03-01T00:00:00Z"},
      {4107542400, "2100-03-01T00:00:00Z"}, // 2100 is not a leap year
      {1796895000, "2026-12-10T09:30:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const Case &c : cases) {
    char buffer[64];
    FixedText text(buffer, sizeof(buffer));
    text.utcTime(c.seconds);
    EXPECT_EQ(textOf(text), c.expected) << c.seconds;
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(SignalSafeFormatTest, NumbersInDecimalAndHex) {
  struct Case {
    std::int64_t decimal;
    const char *expected;
  };
  const std::vector<Case> decimals = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {1234567890, "1234567890"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case &c : decimals) {
    char buffer[32];
    FixedText text(buffer, sizeof(buffer));
    EXPECT_EQ(textOf(text.decimal(c.decimal)), c.expected);
  }
  struct HexCase {
    std::uint64_t value;
    const char *expected;
  };
  const std::vector<HexCase> hexes = {
      {0, "0x0"},
      {0xa, "0xa"},
      {0x7f3a00001234, "0x7f3a00001234"},
      {UINT64_MAX, "0xffffffffffffffff"},
  };
  for (const HexCase &c : hexes) {
    char buffer[32];
    FixedText text(buffer, sizeof(buffer));
    EXPECT_EQ(textOf(text.hex(c.value)), c.expected);
  }
}

TEST(SignalSafeFormatTest, TextBeyondTheBufferIsCutAndSaysSo) {
  char buffer[8];
  FixedText text(buffer, sizeof(buffer));
  text.text("abc").decimal(1234);
  EXPECT_FALSE(text.truncated());
  EXPECT_EQ(textOf(text), "abc1234");
  text.text("x");
  EXPECT_TRUE(text.truncated());
  EXPECT_EQ(textOf(text), "abc1234");
  EXPECT_EQ(std::strlen(buffer), 7u);
  text.clear();
  EXPECT_FALSE(text.truncated());
  EXPECT_EQ(textOf(text.text("ab", 1)), "a");
}

TEST(SignalSafeFormatTest, FatalSignalsHaveTheirNames) {
  EXPECT_STREQ(signalName(SIGSEGV), "SIGSEGV");
  EXPECT_STREQ(signalName(SIGABRT), "SIGABRT");
  EXPECT_STREQ(signalName(SIGBUS), "SIGBUS");
  EXPECT_STREQ(signalName(SIGFPE), "SIGFPE");
  EXPECT_STREQ(signalName(SIGILL), "SIGILL");
  EXPECT_EQ(signalName(SIGTERM), nullptr);
}

constexpr char kMaps[] =
    "55d0c0000000-55d0c0001000 r--p 00000000 fe:01 1234   /opt/lorvo/Lorvo\n"
    "55d0c0001000-55d0c0005000 r-xp 00001000 fe:01 1234   /opt/lorvo/Lorvo\n"
    "7f0000000000-7f0000021000 rw-p 00000000 00:00 0 \n"
    "7f1000000000-7f1000002000 r-xp 00000000 00:00 0\n"
    "not a maps line at all\n"
    "7f2000001000-7f2000009000 r-xp 00012000 fe:01 99 /usr/lib/with space/libApp.so\n"
    "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0      [vsyscall]";

TEST(SignalSafeFormatTest, AddressesAreFoundInTheirExecutableMapping) {
  struct Case {
    std::uintptr_t address;
    bool found;
    std::uintptr_t start;
    std::uint64_t offset;
    const char *path;
  };
  const std::vector<Case> cases = {
      {0x55d0c0001000, true, 0x55d0c0001000, 0x1000, "/opt/lorvo/Lorvo"},
      {0x55d0c0004fff, true, 0x55d0c0001000, 0x1000, "/opt/lorvo/Lorvo"},
      {0x55d0c0005000, false, 0, 0, nullptr},        // end is outside
      {0x55d0c0000800, false, 0, 0, nullptr},        // readable, not executable
      {0x7f0000000010, false, 0, 0, nullptr},        // data
      {0x7f1000000100, true, 0x7f1000000000, 0, ""}, // anonymous code
      {0x7f2000001234, true, 0x7f2000001000, 0x12000, "/usr/lib/with space/libApp.so"},
      {0xffffffffff600400, true, 0xffffffffff600000, 0, "[vsyscall]"},
      {0x10, false, 0, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address);
    Mapping mapping;
    const bool found = findExecutableMapping(kMaps, sizeof(kMaps) - 1, c.address, mapping);
    ASSERT_EQ(found, c.found);
    if (found) {
      EXPECT_EQ(mapping.start, c.start);
      EXPECT_EQ(mapping.fileOffset, c.offset);
      EXPECT_EQ(std::string(mapping.path, mapping.pathLength), c.path);
    }
  }
}

TEST(SignalSafeFormatTest, MapsTextIsNeverReadPastItsLength) {
  // The second line is cut in the middle of its range; only what is given may be read.
  const std::string maps = "1000-2000 r-xp 00000000 fe:01 1 /a\n3000-4";
  Mapping mapping;
  EXPECT_FALSE(findExecutableMapping(maps.data(), maps.size(), 0x3000, mapping));
  EXPECT_TRUE(findExecutableMapping(maps.data(), maps.size(), 0x1800, mapping));
  EXPECT_EQ(std::string(mapping.path, mapping.pathLength), "/a");
  EXPECT_FALSE(findExecutableMapping(maps.data(), 0, 0x1800, mapping));
  // An overlong number is not a range.
  const std::string overlong = "10000000000000000000-2 r-xp 0 fe:01 1 /b\n";
  EXPECT_FALSE(findExecutableMapping(overlong.data(), overlong.size(), 1, mapping));
}

} // namespace
} // namespace platform::crash_format
