#pragma once

#include "zorpa_utils/data_subject.h"
#include "zorpa_utils/data_subject_builder.h"

#include <functional>
#include <optional>
#include <utility>

namespace zorpa_utils {

// Like DataSubjectBuilder for two subjects: builds from the latest pair (a, b) of both subjects'
// values (combine-latest) and rebuilds whenever either publishes. The first build uses both
// current values. Shows nothing (an empty 0 by 0 box) while the builder has not run.
template <typename A, typename B>
class CombinedDataSubjectBuilder : public detail::RebuildingWidget {
public:
  using Builder = std::function<QWidget *(QWidget *context, const A &a, const B &b)>;

  CombinedDataSubjectBuilder(DataSubject<A> &subject1, DataSubject<B> &subject2, Builder builder,
                             QWidget *parent = nullptr)
      : RebuildingWidget(parent), builder_(std::move(builder)), a_(subject1.value()),
        b_(subject2.value()) {
    subject1.listenChanges(this, [this](const A &value) {
      a_ = value;
      if (built_) {
        rebuild();
      }
    });
    subject2.listenChanges(this, [this](const B &value) {
      b_ = value;
      if (built_) {
        rebuild();
      }
    });
    buildWhenPlaced();
  }

protected:
  void rebuild() override { showBuilt(builder_(this, *a_, *b_)); }

private:
  Builder builder_;
  std::optional<A> a_;
  std::optional<B> b_;
};

} // namespace zorpa_utils
