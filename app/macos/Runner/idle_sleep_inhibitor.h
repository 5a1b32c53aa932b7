#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Keeps the desktop from idle sleep and from blanking the display while Lorvo runs, through
// org.freedesktop.ScreenSaver.Inhibit on the session bus. The inhibition lasts as long as the
// bus connection, that is for the whole run; it is never lifted. Main thread.
class IdleSleepInhibitor : public QObject {
  Q_OBJECT
public:
  static constexpr const char *kService = "org.freedesktop.ScreenSaver";
  static constexpr const char *kPath = "/org/freedesktop/ScreenSaver";
  static constexpr const char *kInterface = "org.freedesktop.ScreenSaver";
  static constexpr const char *kReason = "Recording audio in background";

  // `log` takes the one line said when no service answers (standard error when empty).
  explicit IdleSleepInhibitor(QDBusConnection bus, std::function<void(const QString &)> log = {},
                              QObject *parent = nullptr);

  // Asks for the inhibition; the answer arrives on the event loop (`finished`). Once only.
  void start();

  // The service's cookie once it has answered.
  std::optional<uint> cookie() const { return cookie_; }

signals:
  void finished(bool inhibited);

private:
  void say(const QString &line) const;

  QDBusConnection bus_;
  std::function<void(const QString &)> log_;
  std::optional<uint> cookie_;
  bool started_ = false;
};
