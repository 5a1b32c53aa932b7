/*
 * Shows a widget built by the given builder from the appSettings subject of the AppSettingsBloc,
 * with zero margins and spacing. The bloc is found from the widget's place in the widget tree, so
 * the content is made when the widget first has a parent: at construction, or on a later
 * ParentChange event.
 */
#include "lorvo_db/app_settings_builder.h"

#include "lorvo_db/app_settings_bloc.h"

#include "zorpa_utils/data_subject_builder.h"
#include "runtime/tasks.h"

#include <QEvent>
#include <QVBoxLayout>

namespace lorvo_db {

AppSettingsBuilder::AppSettingsBuilder(Builder builder, QWidget *parent)
    : QWidget(parent), builder_(std::move(builder)), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  mountWhenPlaced();
}

bool AppSettingsBuilder::event(QEvent *event) {
  if (event->type() == QEvent::ParentChange) {
    try {
      mountWhenPlaced();
    } catch (...) {
      // No exception may leave Qt's event dispatch.
      runtime::reportUncaughtError(std::current_exception(), "placing an AppSettingsBuilder");
    }
  }
  return QWidget::event(event);
}

void AppSettingsBuilder::mountWhenPlaced() {
  // The content is made at most once, and a widget without a parent has nothing to find the bloc
  // from yet.
  if (content_ != nullptr || parentWidget() == nullptr) {
    return;
  }
  auto &bloc = AppSettingsBloc::of(this);
  content_ = new zorpa_utils::DataSubjectBuilder<std::optional<AppSettings>>(bloc.appSettings,
                                                                             builder_, this);
  layout_->addWidget(content_);
}

} // namespace lorvo_db
