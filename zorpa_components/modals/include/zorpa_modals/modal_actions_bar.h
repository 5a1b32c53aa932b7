#pragma once

#include "zorpa_modals/view_builder.h"

#include "zorpa_components/button.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace zorpa_modals {

// A row of views; each shares the width by its flex factor (0: its natural width).
class ModalActionsBar : public QWidget {
  Q_OBJECT
public:
  struct Item {
    QWidget *view = nullptr;
    int flex = 0;
  };
  explicit ModalActionsBar(std::vector<Item> items, QWidget *parent = nullptr);

protected:
  void addItem(Item item);
};

// One primary button with `label`: it runs `action` while `enabled`, and is shown disabled and
// does nothing otherwise.
class OkModalActionsBar : public ModalActionsBar {
  Q_OBJECT
public:
  OkModalActionsBar(bool enabled, QString label, std::function<void()> action,
                    QWidget *parent = nullptr);
  zorpa_components::Button *button() const { return button_; }

private:
  zorpa_components::Button *button_;
};

// An outline cancel button, a gap of 16 and the confirm view, sharing the width 2 to 3 (cancel
// to confirm) when `confirmLarger` is set and 3 to 2 otherwise. Cancel calls `cancelAction`
// with the bar when one is given, else it closes the modal's route without a value.
class CancelConfirmModalActionsBar : public ModalActionsBar {
  Q_OBJECT
public:
  static constexpr int kGap = 16;

  // `context` gives the kit texts for the cancel label and the context of `confirmBuilder`.
  CancelConfirmModalActionsBar(QWidget *context, const ViewBuilder &confirmBuilder,
                               bool confirmLarger,
                               std::function<void(QWidget *context)> cancelAction = {},
                               QWidget *parent = nullptr);

  zorpa_components::Button *cancelButton() const { return cancel_; }
  QWidget *confirmView() const { return confirm_; }
  // The flex factors of the two sides for a flag value: {cancel, confirm}.
  static std::pair<int, int> flexFor(bool confirmLarger) {
    return confirmLarger ? std::pair{2, 3} : std::pair{3, 2};
  }

private:
  zorpa_components::Button *cancel_ = nullptr;
  QWidget *confirm_ = nullptr;
};

} // namespace zorpa_modals
