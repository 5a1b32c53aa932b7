#pragma once

#include "zorpa_modals/modal.h"
#include "zorpa_modals/modal_actions_bar.h"
#include "zorpa_modals/modal_route.h"
#include "zorpa_modals/modal_title.h"
#include "zorpa_modals/progress_indicator.h"

#include "zorpa_components/kit_context.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/slivers.h"

#include "zorpa_utils/data_subject.h"

#include <QPointer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace zorpa_modals {

// `direct`: tapping an item picks it and closes the modal; `confirm`: tapping marks the item
// and a button picks it.
enum class SelectType { direct, confirm };

// A fixed list of items.
template <typename T> struct SelectItemsList { std::vector<T> items; };

// A live list of items: a state holder that gives its latest list to each new listener.
// `listen(owner, callback)` subscribes while `owner` lives. The stream refers to the holder
// weakly: a holder that is gone when the modal opens gives no list (the progress indicator
// shows until the modal is closed), and one that goes away while the modal is shown leaves the
// last list in place.
template <typename T> struct SelectItemsStream {
  using Callback = std::function<void(const std::vector<T> &)>;
  std::function<runtime::Subscription(runtime::LifetimeRef, Callback)> listen;

  static SelectItemsStream
  fromSubject(const std::shared_ptr<zorpa_utils::DataSubject<std::vector<T>>> &subject) {
    std::weak_ptr<zorpa_utils::DataSubject<std::vector<T>>> weak = subject;
    return {[weak](runtime::LifetimeRef owner, Callback callback) {
      const auto holder = weak.lock();
      return holder ? holder->listen(std::move(owner), std::move(callback))
                    : runtime::Subscription();
    }};
  }
  // A holder whose empty value means "no list yet".
  static SelectItemsStream fromSubject(
      const std::shared_ptr<zorpa_utils::DataSubject<std::optional<std::vector<T>>>> &subject) {
    std::weak_ptr<zorpa_utils::DataSubject<std::optional<std::vector<T>>>> weak = subject;
    return {[weak](runtime::LifetimeRef owner, Callback callback) {
      const auto holder = weak.lock();
      if (!holder) {
        return runtime::Subscription();
      }
      return holder->listen(std::move(owner), [callback = std::move(callback)](
                                                  const std::optional<std::vector<T>> &list) {
        if (list) {
          callback(*list);
        }
      });
    }};
  }
};

template <typename T>
using SelectModalItems = std::variant<SelectItemsList<T>, SelectItemsStream<T>>;

// Builds the row of one item: (context, item, marked — in confirm mode whether it is the marked
// item, else nothing —, the current values — holding the current value when one is given —,
// the tap action that picks it).
template <typename T>
using SelectItemBuilder =
    std::function<QWidget *(QWidget *context, const T &item, std::optional<bool> marked,
                            const std::optional<std::vector<T>> &currentValues,
                            std::function<void()> onTap)>;

namespace detail {

// What one shown select modal holds: the item marked in confirm mode and the latest list.
template <typename T> struct SelectState {
  zorpa_utils::DataSubject<std::optional<T>> marked{std::nullopt};
  std::optional<std::vector<T>> latest;
};

// The body of a select modal: the item rows (or a progress indicator until a stream delivers),
// then the select button in confirm mode or a gap of 16 in direct mode. Rebuilt when the marked
// item or the list changes.
template <typename T> class SelectBody : public QWidget {
public:
  // `context` gives the kit texts (the body is built before it is placed).
  SelectBody(QWidget *context, std::shared_ptr<SelectState<T>> state,
             const SelectModalItems<T> &items, SelectItemBuilder<T> itemBuilder, SelectType type,
             std::optional<T> currentValue)
      : state_(std::move(state)), itemBuilder_(std::move(itemBuilder)), type_(type),
        currentValue_(std::move(currentValue)),
        selectLabel_(zorpa_components::ComponentsContextExtension::cl(context).select()) {
    setObjectName(QStringLiteral("selectModalBody"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    if (const auto *list = std::get_if<SelectItemsList<T>>(&items)) {
      state_->latest = list->items;
    } else {
      // Listened to while the modal is shown.
      std::get<SelectItemsStream<T>>(items).listen(this, [this](const std::vector<T> &next) {
        state_->latest = next;
        rebuild();
      });
    }
    state_->marked.listenChanges(this, [this](const std::optional<T> &) { rebuild(); });
    rebuild();
  }

private:
  void rebuild() {
    if (shown_ != nullptr) {
      shown_->hide();
      shown_->deleteLater();
    }
    shown_ = new QWidget;
    auto *layout = new QVBoxLayout(shown_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!state_->latest) {
      auto *spinner = new ProgressIndicator;
      spinner->setObjectName(QStringLiteral("selectModalProgress"));
      layout->addWidget(spinner, 0, Qt::AlignCenter);
    } else {
      layout->addWidget(buildRows(*state_->latest));
    }
    if (type_ == SelectType::confirm) {
      const std::optional<T> marked = state_->marked.value();
      QPointer<SelectBody> self(this);
      auto *bar = new OkModalActionsBar(marked.has_value(), selectLabel_, [self, marked] {
        if (self && marked) {
          ModalRouteView::popRoute(self, *marked);
        }
      });
      bar->button()->setObjectName(QStringLiteral("selectModalSelectButton"));
      auto *padded = new QWidget;
      auto *padding = new QVBoxLayout(padded);
      padding->setContentsMargins(16, 16, 16, 16);
      padding->addWidget(bar);
      layout->addWidget(padded);
    } else {
      layout->addWidget(new zorpa_components::Gap(16));
    }
    column_->addWidget(shown_);
  }

  QWidget *buildRows(const std::vector<T> &list) {
    QPointer<SelectBody> self(this);
    const std::optional<std::vector<T>> currentValues =
        currentValue_ ? std::optional<std::vector<T>>(std::vector<T>{*currentValue_})
                      : std::nullopt;
    const std::optional<T> marked = state_->marked.value();
    auto state = state_;
    const SelectType type = type_;
    return zorpa_components::SliverBodyListItems<T>::create(
        list,
        [self, state, type, marked, currentValues,
         builder = itemBuilder_](QWidget *context, const T &item) -> QWidget * {
          std::optional<bool> isMarked;
          if (type == SelectType::confirm) {
            isMarked = marked.has_value() && *marked == item;
          }
          std::function<void()> onTap = [self, state, type, item] {
            if (type == SelectType::confirm) {
              state->marked.add(item);
            } else if (self) {
              ModalRouteView::popRoute(self, item);
            }
          };
          return builder(context, item, isMarked, currentValues, std::move(onTap));
        });
  }

  std::shared_ptr<SelectState<T>> state_;
  SelectItemBuilder<T> itemBuilder_;
  SelectType type_;
  std::optional<T> currentValue_;
  QString selectLabel_;
  QVBoxLayout *column_;
  QPointer<QWidget> shown_;
};

} // namespace detail

// A picker of one item from a list or a live list.
//
//   auto select = SelectModal<QString>::items(languages, languageRow, current, "Sprache");
//   std::optional<QString> picked = co_await select.open(this);
template <typename T> struct SelectModal {
  std::optional<QString> title;
  SelectModalItems<T> items;
  SelectItemBuilder<T> itemBuilder;
  SelectType selectType = SelectType::direct;
  ModalType modalType = ModalType::dialog;
  std::optional<T> currentValue;
  ViewBuilder headerView;

  // Over a fixed list: direct, dialog, no header view.
  static SelectModal fromItems(std::vector<T> list, SelectItemBuilder<T> builder,
                               std::optional<T> current = std::nullopt,
                               std::optional<QString> title = std::nullopt) {
    return SelectModal{std::move(title),
                       SelectItemsList<T>{std::move(list)},
                       std::move(builder),
                       SelectType::direct,
                       ModalType::dialog,
                       std::move(current),
                       {}};
  }
  // Over a live list: direct, dialog, the default title, with a header view.
  static SelectModal fromStream(SelectItemsStream<T> stream, SelectItemBuilder<T> builder,
                                std::optional<T> current = std::nullopt,
                                ViewBuilder headerView = {}) {
    return SelectModal{std::nullopt,         std::move(stream), std::move(builder),
                       SelectType::direct,   ModalType::dialog, std::move(current),
                       std::move(headerView)};
  }

  // A fresh modal: its marked item starts with nothing and lives as long as its page.
  Modal buildModal() const {
    ModalBody body;
    body.titleBuilder = [title = title](QWidget *context) -> QWidget * {
      return new ModalTitle(
          title ? *title : zorpa_components::ComponentsContextExtension::cl(context).select());
    };
    body.headerView = headerView;
    body.content.push_back([items = items, builder = itemBuilder, type = selectType,
                            current = currentValue](QWidget *context) -> QWidget * {
      return new detail::SelectBody<T>(context, std::make_shared<detail::SelectState<T>>(), items,
                                       builder, type, current);
    });
    return Modal(std::move(body), modalType);
  }

  // Completes with the picked item, or nothing when the modal closed without a pick.
  QCoro::Task<std::optional<T>> open(QWidget *context) const {
    return buildModal().template show<T>(context);
  }
};

} // namespace zorpa_modals
