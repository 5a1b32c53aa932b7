#pragma once

#include <QCoroTask>
#include <QUrl>

#include <memory>
#include <vector>

namespace platform {

// Opens an address with the system's default handler (web addresses in the default browser).
// Callers decide which addresses may be opened. Main thread only.
class UrlOpenerPlatform {
public:
  virtual ~UrlOpenerPlatform() = default;
  // Completes with whether the system accepted the address.
  virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
};

// The desktop's handler (QDesktopServices).
class DesktopUrlOpener : public UrlOpenerPlatform {
public:
  QCoro::Task<bool> openUrl(QUrl url) override;
};

// Records what it was asked to open and answers `result` (default true).
class SimulatedUrlOpener : public UrlOpenerPlatform {
public:
  QCoro::Task<bool> openUrl(QUrl url) override;
  const std::vector<QUrl> &opened() const { return opened_; }
  void setResult(bool result) { result_ = result; }

private:
  std::vector<QUrl> opened_;
  bool result_ = true;
};

} // namespace platform
