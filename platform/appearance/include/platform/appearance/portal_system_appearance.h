#pragma once

#include "platform/appearance/system_appearance.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

namespace platform {

// The desktop's brightness on Linux: the "color-scheme" of the freedesktop appearance portal
// (org.freedesktop.portal.Settings on the session bus: 1 prefers dark, 2 prefers light), read
// once at start without waiting and followed through its SettingChanged signal. Where no portal
// answers, or it states no preference (0), the lightness of the application's palette decides
// (below half: dark), followed through palette changes. Main thread.
class PortalSystemAppearance : public QObject, public SystemAppearancePlatform {
  Q_OBJECT
public:
  static constexpr const char *kService = "org.freedesktop.portal.Desktop";
  static constexpr const char *kPath = "/org/freedesktop/portal/desktop";
  static constexpr const char *kInterface = "org.freedesktop.portal.Settings";
  static constexpr const char *kNamespace = "org.freedesktop.appearance";
  static constexpr const char *kKey = "color-scheme";

  // `bus`: the session bus by default.
  explicit PortalSystemAppearance(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject *parent = nullptr);

  SystemBrightness brightness() const override;
  engine::Stream<SystemBrightness> &brightnessChanges() override { return changes_; }

  // The portal's colour scheme, once it has answered (none before, or without a portal).
  std::optional<uint> portalColorScheme() const { return scheme_; }
  // Whether the first read has been answered or refused.
  bool isPortalRead() const { return portalRead_; }

  // The brightness a colour-scheme value stands for; none for "no preference" and unknown ones.
  static std::optional<SystemBrightness> fromColorScheme(uint scheme);
  // The brightness the application palette's window colour suggests.
  static SystemBrightness fromPalette();

signals:
  // After the first read of the portal has been answered or refused.
  void portalReadFinished();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
  void onSettingChanged(const QString &settingNamespace, const QString &key,
                        const QDBusVariant &value);

private:
  void applyScheme(const QVariant &value);
  // Publishes the brightness when it differs from the one last known.
  void refresh();

  QDBusConnection bus_;
  std::optional<uint> scheme_;
  bool portalRead_ = false;
  SystemBrightness shown_;
  engine::Stream<SystemBrightness> changes_;
};

} // namespace platform
