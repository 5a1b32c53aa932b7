/*
 * Follows the desktop's brightness preference through the portal's colour-scheme setting on D-Bus,
 * falling back to the lightness of the application palette's window colour. The constructor
 * installs an application event filter for palette changes, subscribes to SettingChanged and sends
 * one asynchronous Read; when that call answers or fails, portalRead_ is set and refresh() runs.
 * brightness() prefers a recognised portal scheme and otherwise reads the palette. The palette
 * filter, the signal slot and the Read reply all go through refresh(), which publishes only when
 * the result differs from shown_. Without a connected bus, only palette changes are followed.
 */
#include "platform/appearance/portal_system_appearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>

namespace platform {

Q_LOGGING_CATEGORY(lcAppearance, "lorvo.platform.appearance")

namespace {

// The portal wraps the value of Read in one more variant; unwrap until a plain value remains.
QVariant unwrapped(QVariant value) {
  // At most four layers are peeled; a value nested deeper comes back still wrapped, toUInt then
  // fails, and scheme_ stays as it was.
  for (int depth = 0; depth < 4; ++depth) {
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
      value = qvariant_cast<QDBusVariant>(value).variant();
    } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
      QDBusVariant inner;
      qvariant_cast<QDBusArgument>(value) >> inner;
      value = inner.variant();
    } else {
      break;
    }
  }
  return value;
}

} // namespace

// shown_ starts from the palette, so a later refresh publishes only when the portal's answer
// disagrees with it.
PortalSystemAppearance::PortalSystemAppearance(QDBusConnection bus, QObject *parent)
    : QObject(parent), bus_(std::move(bus)), shown_(fromPalette()) {
  // The filter is installed before the bus check, so palette changes are followed with or without
  // a portal.
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  if (!bus_.isConnected()) {
    qCInfo(lcAppearance) << "No session bus; the palette gives the brightness";
    // With no bus there is nothing to wait for, so the read counts as done at once;
    // portalReadFinished is not emitted on this path.
    portalRead_ = true;
    return;
  }
  // The slot's signature is matched against "ssv" only once QDBusVariant is a known type; else
  // the connection silently fails and no change ever arrives.
  qRegisterMetaType<QDBusVariant>();
  bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
               QString::fromLatin1(kInterface), QStringLiteral("SettingChanged"), this,
               SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  QDBusMessage read =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kInterface), QStringLiteral("Read"));
  read << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
  // The timeout is 2000 ms; the watcher is parented to this object, so it is deleted with it if no
  // reply has come.
  auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read, 2000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
    // deleteLater, not delete, because the watcher is still emitting finished.
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    // An error reply or a timeout leaves scheme_ empty, so brightness() keeps following the
    // palette.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      applyScheme(reply.arguments().constFirst());
    } else {
      qCInfo(lcAppearance) << "No appearance portal answered; the palette gives the "
                              "brightness";
    }
    portalRead_ = true;
    refresh();
    emit portalReadFinished();
  });
}

// Example: 1 gives dark, 2 light; 0 or any other value gives none, and brightness() then falls
// back to the palette.
std::optional<SystemBrightness> PortalSystemAppearance::fromColorScheme(uint scheme) {
  switch (scheme) {
  case 1:
    return SystemBrightness::dark;
  case 2:
    return SystemBrightness::light;
  default:
    return std::nullopt;
  }
}

SystemBrightness PortalSystemAppearance::fromPalette() {
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  // Example: white has lightness 1.0 and gives light; QColor(30, 30, 30) is about 0.12 and gives
  // dark; exactly 0.5 counts as light.
  return window.lightnessF() < 0.5 ? SystemBrightness::dark : SystemBrightness::light;
}

SystemBrightness PortalSystemAppearance::brightness() const {
  if (scheme_) {
    if (auto fromPortal = fromColorScheme(*scheme_)) {
      return *fromPortal;
    }
  }
  return fromPalette();
}

void PortalSystemAppearance::applyScheme(const QVariant &value) {
  const QVariant plain = unwrapped(value);
  bool ok = false;
  // A value of 0 is stored as well, so portalColorScheme() reports it while brightness() uses the
  // palette.
  const uint scheme = plain.toUInt(&ok);
  if (ok) {
    scheme_ = scheme;
  }
}

void PortalSystemAppearance::onSettingChanged(const QString &settingNamespace, const QString &key,
                                              const QDBusVariant &value) {
  // SettingChanged carries every portal setting, so all but the colour scheme are ignored.
  if (settingNamespace != QLatin1String(kNamespace) || key != QLatin1String(kKey)) {
    return;
  }
  applyScheme(value.variant());
  refresh();
}

bool PortalSystemAppearance::eventFilter(QObject *watched, QEvent *event) {
  if (watched == QCoreApplication::instance() &&
      event->type() == QEvent::ApplicationPaletteChange) {
    refresh();
  }
  return QObject::eventFilter(watched, event);
}

void PortalSystemAppearance::refresh() {
  const SystemBrightness now = brightness();
  if (now != shown_) {
    shown_ = now;
    changes_.publish(now);
  }
}

} // namespace platform
