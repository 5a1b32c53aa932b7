/*
 * Lists hidraw devices through libudev and follows their arrival and removal. factsOf gathers the
 * node, sysfs path, HID properties, USB attributes and descriptor bytes from a device and its
 * parents. LinuxHidDevice keeps those facts and opens the node for each use: a non-blocking
 * read-only descriptor for an input session, and a write-only one for each output report.
 * LinuxHidSystem keeps known_, a map from syspath to device object, which devices() and the
 * monitor callback receive() both read and update. Repeated listings therefore return the same
 * object for a device still in known_, and a removal is published with that object.
 */
#include "platform/hid/linux_hid_platform.h"

#include "hidraw_facts.h"
#include "hidraw_input_session.h"
#include "hidraw_io.h"
#include "report_descriptor.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <libudev.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

namespace platform {

Q_LOGGING_CATEGORY(lcHid, "lorvo.platform.hid")
namespace {

using hidraw::HidrawFacts;

// A null from libudev becomes an empty string; an empty node later makes the device be skipped.
std::string text(const char *value) {
  return value != nullptr ? value : "";
}

// Reads at most one byte more than a descriptor may have, so that the parser refuses an
// oversized one instead of seeing it cut short.
std::optional<std::vector<std::uint8_t>> readDescriptorFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(hid_descriptor::kMaxDescriptorSize + 1);
  file.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // gcount is the number of bytes actually read, so a short file keeps its bytes; an unopenable
  // file gives nullopt, while an empty one gives an empty vector.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

HidrawFacts factsOf(udev_device *device) {
  HidrawFacts facts;
  facts.node = text(udev_device_get_devnode(device));
  facts.syspath = text(udev_device_get_syspath(device));
  // Parents found this way belong to device, so only the device passed in is released by the
  // caller.
  if (udev_device *hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr)) {
    facts.hidId = text(udev_device_get_property_value(hid, "HID_ID"));
    facts.hidName = text(udev_device_get_property_value(hid, "HID_NAME"));
    facts.hidUniq = text(udev_device_get_property_value(hid, "HID_UNIQ"));
    facts.reportDescriptor =
        readDescriptorFile(text(udev_device_get_syspath(hid)) + "/report_descriptor");
  }
  // USB parents exist only for USB-attached HID devices; for others these facts stay empty.
  if (udev_device *interface =
          udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_interface")) {
    facts.usbInterfaceNumber = text(udev_device_get_sysattr_value(interface, "bInterfaceNumber"));
  }
  if (udev_device *usb =
          udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
    facts.usbManufacturer = text(udev_device_get_sysattr_value(usb, "manufacturer"));
    facts.usbProduct = text(udev_device_get_sysattr_value(usb, "product"));
    facts.usbSerial = text(udev_device_get_sysattr_value(usb, "serial"));
    facts.usbVersion = text(udev_device_get_sysattr_value(usb, "bcdDevice"));
  }
  return facts;
}

} // namespace

class LinuxHidDevice : public HidDevice {
public:
  // The descriptor is parsed here only to learn whether reports are numbered; a parse failure
  // leaves numberedReports_ empty, which sendOutputReport treats as unknown.
  explicit LinuxHidDevice(HidrawFacts facts)
      : facts_(std::move(facts)), properties_(hidraw::hidPropertiesFrom(facts_)) {
    if (facts_.reportDescriptor) {
      try {
        numberedReports_ =
            hid_descriptor::parseReportDescriptor(*facts_.reportDescriptor).usesReportIds;
      } catch (const hid_descriptor::ReportDescriptorError &) {
      }
    }
  }

  HidProperties properties() const override { return properties_; }
  std::string node() const override { return facts_.node; }

  std::unique_ptr<HidInputSession> openInput(HidStatus &status) override {
    const int fd = ::open(facts_.node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      status =
          HidStatus::failure(HidStep::Open, -error, hidraw::openFailureMessage(facts_.node, error));
      return nullptr;
    }
    // Success is reported once the node opens, even when the descriptor read below fails;
    // descriptorError carries that message into the session.
    status = HidStatus::success();
    std::string descriptorError;
    std::optional<std::vector<std::uint8_t>> descriptor =
        hidraw::readReportDescriptor(fd, facts_.node, descriptorError);
    // The descriptor read through the open fd is preferred; the copy read from sysfs at listing
    // time is used only when that read fails.
    if (!descriptor && facts_.reportDescriptor) {
      descriptor = facts_.reportDescriptor; // the same descriptor, as sysfs showed it
    }
    return std::make_unique<hidraw::HidrawInputSession>(fd, facts_.node, std::move(descriptor),
                                                        std::move(descriptorError));
  }

  HidStatus sendOutputReport(std::uint8_t reportId, std::span<const std::uint8_t> report) override {
    // Each send opens and closes its own write-only descriptor, so no write handle is held between
    // sends.
    const int fd = ::open(facts_.node.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      return HidStatus::failure(HidStep::Open, -error,
                                hidraw::openFailureMessage(facts_.node, error));
    }
    // Without a readable descriptor a report with an ID is taken as numbered.
    const bool numbered = numberedReports_.value_or(reportId != 0);
    HidStatus status = hidraw::writeOutputReport(fd, facts_.node, reportId, report, numbered);
    ::close(fd);
    return status;
  }

  const std::string &syspath() const { return facts_.syspath; }

private:
  HidrawFacts facts_;
  HidProperties properties_;
  std::optional<bool> numberedReports_;
};

namespace {

class LinuxHidSystem : public HidPlatform {
public:
  // When udev_new fails, the object stays usable but lists nothing and publishes no changes.
  LinuxHidSystem() : udev_(udev_new()) {
    if (udev_ == nullptr) {
      qCWarning(lcHid, "HID: libudev is not available; no HID devices are listed");
      return;
    }
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    // The monitor passes only hidraw events; the notifier fires on its socket in the Qt event
    // loop, and each activation reads one event.
    if (monitor_ != nullptr &&
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) >= 0 &&
        udev_monitor_enable_receiving(monitor_) >= 0) {
      notifier_ =
          std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_), QSocketNotifier::Read);
      QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { receive(); });
    } else {
      qCWarning(lcHid, "HID: no udev monitor; attached and removed HID devices are not followed");
    }
  }

  ~LinuxHidSystem() override {
    // The notifier is destroyed first, so it stops watching the monitor's fd before the monitor is
    // released.
    notifier_.reset();
    if (monitor_ != nullptr) {
      udev_monitor_unref(monitor_);
    }
    if (udev_ != nullptr) {
      udev_unref(udev_);
    }
  }

  LinuxHidSystem(const LinuxHidSystem &) = delete;
  LinuxHidSystem &operator=(const LinuxHidSystem &) = delete;

  std::vector<std::shared_ptr<HidDevice>> devices() override {
    std::vector<std::shared_ptr<HidDevice>> result;
    if (udev_ == nullptr) {
      return result;
    }
    udev_enumerate *enumerate = udev_enumerate_new(udev_);
    if (enumerate == nullptr) {
      return result;
    }
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    udev_enumerate_scan_devices(enumerate);
    std::map<std::string, std::shared_ptr<LinuxHidDevice>> present;
    udev_list_entry *entry = nullptr;
    // Each enumerated syspath reuses its known object or gets a new one built from fresh facts;
    // entries whose udev device cannot be created or that have no node are skipped.
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
      const std::string syspath = text(udev_list_entry_get_name(entry));
      std::shared_ptr<LinuxHidDevice> device = known(syspath);
      if (!device) {
        udev_device *raw = udev_device_new_from_syspath(udev_, syspath.c_str());
        if (raw == nullptr) {
          continue;
        }
        HidrawFacts facts = factsOf(raw);
        udev_device_unref(raw);
        if (facts.node.empty()) {
          continue;
        }
        device = std::make_shared<LinuxHidDevice>(std::move(facts));
      }
      present[syspath] = device;
      result.push_back(device);
    }
    udev_enumerate_unref(enumerate);
    // A device keeps its object for as long as it is attached. With a monitor, a device that
    // went is forgotten when its removal arrives (and reported then); without one, now.
    if (notifier_) {
      known_.merge(present);
    } else {
      known_ = std::move(present);
    }
    return result;
  }

  engine::Stream<HidDeviceChange> &deviceChanges() override { return changes_; }

private:
  std::shared_ptr<LinuxHidDevice> known(const std::string &syspath) const {
    auto found = known_.find(syspath);
    return found == known_.end() ? nullptr : found->second;
  }

  // An add for a syspath already in known_ republishes the existing object, and an add whose facts
  // have no node publishes nothing. A remove publishes only for a syspath in known_, so a device
  // is reported gone at most once per entry.
  void receive() {
    udev_device *raw = udev_monitor_receive_device(monitor_);
    if (raw == nullptr) {
      return;
    }
    const std::string action = text(udev_device_get_action(raw));
    const std::string syspath = text(udev_device_get_syspath(raw));
    if (action == "add") {
      std::shared_ptr<LinuxHidDevice> device = known(syspath);
      if (!device) {
        HidrawFacts facts = factsOf(raw);
        if (!facts.node.empty()) {
          device = std::make_shared<LinuxHidDevice>(std::move(facts));
          known_[syspath] = device;
        }
      }
      if (device) {
        changes_.publish(HidDeviceChange{device, true});
      }
    } else if (action == "remove") {
      if (std::shared_ptr<LinuxHidDevice> device = known(syspath)) {
        known_.erase(syspath);
        changes_.publish(HidDeviceChange{device, false});
      }
    }
    udev_device_unref(raw);
  }

  udev *udev_ = nullptr;
  udev_monitor *monitor_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::map<std::string, std::shared_ptr<LinuxHidDevice>> known_;
  engine::Stream<HidDeviceChange> changes_;
};

} // namespace

// Builds a device straight from caller-supplied facts, with no udev lookup and no entry in any
// known_ map.
std::shared_ptr<HidDevice> hidraw::makeHidrawDevice(HidrawFacts facts) {
  return std::make_shared<LinuxHidDevice>(std::move(facts));
}

// Each call creates an independent system with its own udev context, monitor and known_ map.
std::shared_ptr<HidPlatform> makeLinuxHidPlatform() {
  return std::make_shared<LinuxHidSystem>();
}

} // namespace platform
