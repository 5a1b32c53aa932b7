/*
 * Sends one asynchronous Inhibit call on the given session bus and reports the outcome through
 * finished. The cookie is kept only on success, and each failure is said once, through the log
 * callback or on standard error.
 */
#include "idle_sleep_inhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cstdio>

IdleSleepInhibitor::IdleSleepInhibitor(QDBusConnection bus,
                                       std::function<void(const QString &)> log, QObject *parent)
    : QObject(parent), bus_(std::move(bus)), log_(std::move(log)) {}

void IdleSleepInhibitor::start() {
  if (started_) {
    return;
  }
  started_ = true;
  if (!bus_.isConnected()) {
    say(QStringLiteral("Idle sleep is not inhibited: no session bus (%1)")
            .arg(bus_.lastError().message()));
    // Queued, so the failure reaches the event loop as an answer would: after start() has returned
    // and the caller has had the chance to connect to finished.
    QMetaObject::invokeMethod(
        this, [this] { emit finished(false); }, Qt::QueuedConnection);
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
  // Inhibit takes the application name, then the reason.
  call << QStringLiteral("Lorvo") << QString::fromLatin1(kReason);
  auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
    // Deleted later, not now, because the watcher is still emitting this very signal.
    done->deleteLater();
    const QDBusPendingReply<uint> reply = *done;
    if (reply.isError()) {
      say(QStringLiteral("Idle sleep is not inhibited: no %1 service answers on the "
                         "session bus (%2)")
              .arg(QString::fromLatin1(kService), reply.error().message()));
      emit finished(false);
      return;
    }
    cookie_ = reply.value();
    emit finished(true);
  });
}

void IdleSleepInhibitor::say(const QString &line) const {
  if (log_) {
    log_(line);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(line));
  }
}
