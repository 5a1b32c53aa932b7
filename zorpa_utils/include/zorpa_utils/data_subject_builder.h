#pragma once

#include "zorpa_utils/data_subject.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace zorpa_utils {

namespace detail {
// Shared part of the builders: shows one built child filling the widget and replaces it.
class RebuildingWidget : public QWidget {
  Q_OBJECT
public:
  explicit RebuildingWidget(QWidget *parent);
  ~RebuildingWidget() override;

  // The view built last (nullptr before the first build or when the builder returned none).
  QWidget *builtChild() const { return child_; }
  // Number of builds so far.
  int buildCount() const { return buildCount_; }

protected:
  // Replaces the shown child with `child` (owned from now on; may be null).
  void showBuilt(QWidget *child);
  // Builds now if the widget is in a tree and has not built yet.
  void buildWhenPlaced();
  virtual void rebuild() = 0;
  bool event(QEvent *event) override;
  bool built_ = false;

private:
  QVBoxLayout *layout_;
  QPointer<QWidget> child_;
  int buildCount_ = 0;
};
} // namespace detail

// Shows what `builder(context, value)` builds for the latest value of `subject` and rebuilds on
// every later value. `context` is this widget, so the builder can find providers above it. The
// first build uses the subject's value at that moment; it runs in the constructor when a parent
// is given, else as soon as the widget gets one. The builder returns a new widget (owned by this
// widget from then on) or nullptr for nothing. The subscription ends with this widget; the
// subject may die first (the last view then stays).
template <typename T> class DataSubjectBuilder : public detail::RebuildingWidget {
public:
  using Builder = std::function<QWidget *(QWidget *context, const T &data)>;

  DataSubjectBuilder(DataSubject<T> &subject, Builder builder, QWidget *parent = nullptr)
      : RebuildingWidget(parent), builder_(std::move(builder)), data_(subject.value()) {
    subject.listenChanges(this, [this](const T &value) {
      data_ = value;
      if (built_) {
        rebuild();
      }
    });
    buildWhenPlaced();
  }

protected:
  void rebuild() override { showBuilt(builder_(this, *data_)); }

private:
  Builder builder_;
  std::optional<T> data_;
};

} // namespace zorpa_utils
