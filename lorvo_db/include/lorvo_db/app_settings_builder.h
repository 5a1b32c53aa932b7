#pragma once

#include "lorvo_db/app_settings.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace lorvo_db {

// Shows what `builder` builds for the current settings of the nearest AppSettingsBloc above it,
// and rebuilds on every change. It finds the component once it has a parent (at once when one is
// given), so it must be placed below the component's provider.
class AppSettingsBuilder : public QWidget {
public:
  using Builder = std::function<QWidget *(QWidget *context, const std::optional<AppSettings> &)>;

  explicit AppSettingsBuilder(Builder builder, QWidget *parent = nullptr);

  // The view shown (the inner builder), nullptr before it is placed.
  QWidget *content() const { return content_; }

protected:
  bool event(QEvent *event) override;

private:
  void mountWhenPlaced();

  Builder builder_;
  QVBoxLayout *layout_;
  QWidget *content_ = nullptr;
};

} // namespace lorvo_db
