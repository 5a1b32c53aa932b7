// The Linux backend against this machine's udev and sysfs.
#include "platform/hid/linux_hid_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

TEST(LinuxHidSystem, ListsEveryHidrawDeviceOfSysfs) {
  std::size_t inSysfs = 0;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator("/sys/class/hidraw", error)) {
    (void)entry;
    ++inSysfs;
  }
  std::shared_ptr<platform::HidSystem> system = platform::makeLinuxHidSystem();
  const auto devices = system->devices();
  EXPECT_EQ(devices.size(), inSysfs);
  for (const auto &device : devices) {
    EXPECT_EQ(device->node().rfind("/dev/hidraw", 0), 0u) << device->node();
    // A listed device keeps its object while it stays attached.
    const auto again = system->devices();
    EXPECT_NE(std::find(again.begin(), again.end(), device), again.end());
  }
}

} // namespace
