/*
 * Asks for one line of text in a modal and gives the text back on OK or Return. buildModal makes
 * one shared TextEntryState, holding the controller and the error message, for each modal it
 * builds. The body builder captures that state, and every built body keeps it alive through
 * keepAliveWith. Callbacks inside the body hold only weak references to it. The error line is
 * rebuilt from the errorMessage subject on its own.
 */
#include "zorpa_modals/get_text_modal.h"

#include "zorpa_modals/modal_actions_bar.h"
#include "zorpa_modals/modal_route.h"
#include "zorpa_modals/modal_title.h"

#include "zorpa_components/button.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/styled_textfield.h"

#include "zorpa_utils/data_subject.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zorpa_modals {

using zorpa_components::Button;
using zorpa_components::ButtonType;
using zorpa_components::ComponentsContextExtension::cl;

namespace {

// Used both as the body's padding and as the gap above the action bar.
constexpr int kPadding = 16;

// What one shown text entry holds for its lifetime.
struct TextEntryState {
  explicit TextEntryState(const QString &initialText)
      : controller(std::make_unique<zorpa_components::TextEditingController>(initialText)) {}
  std::unique_ptr<zorpa_components::TextEditingController> controller;
  // The message shown under the field; nothing in the kit sets one, and the next change of the
  // text clears it.
  zorpa_utils::DataSubject<std::optional<QString>> errorMessage{std::nullopt};
};

QWidget *buildTextEntryBody(QWidget *context, const std::shared_ptr<TextEntryState> &state,
                            const QString &fieldLabel) {
  auto *body = new QWidget;
  body->setObjectName(QStringLiteral("getTextModalBody"));
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(0);
  // The body's minimum size follows its contents, so the sheet grows when the error line appears.
  column->setSizeConstraint(QLayout::SetMinimumSize);

  zorpa_components::StyledTextfieldOptions options;
  options.label = new QLabel(fieldLabel);
  options.autofocus = true;
  std::weak_ptr<TextEntryState> weak = state;
  options.onChanged = [weak](const QString &) {
    auto entry = weak.lock();
    if (!entry) {
      return;
    }
    // A value is published only when a message is set, so normal typing does not send an empty
    // value on every keystroke.
    if (entry->errorMessage.value().has_value()) {
      entry->errorMessage.add(std::nullopt);
    }
  };
  auto *field = new zorpa_components::StyledTextfield(state->controller.get(), options);
  field->setObjectName(QStringLiteral("getTextModalField"));
  QPointer<zorpa_components::StyledTextfield> fieldRef(field);
  QObject::connect(field->lineEdit(), &QLineEdit::returnPressed, field, [fieldRef] {
    if (fieldRef) {
      // Return pops with the line edit's current text, the same value that OK gives.
      ModalRouteView::popRoute(fieldRef, fieldRef->lineEdit()->text());
    }
  });
  column->addWidget(field);
  // Only the error line follows the message, so the field keeps its focus and text.
  column->addWidget(new zorpa_utils::DataSubjectBuilder<std::optional<QString>>(
      state->errorMessage, [](QWidget *errorContext, const std::optional<QString> &message) {
        // With no message, the builder returns null and nothing is shown under the field.
        if (!message) {
          return static_cast<QWidget *>(nullptr);
        }
        auto *label = new QLabel(*message);
        label->setObjectName(QStringLiteral("getTextModalError"));
        QPalette palette = label->palette();
        palette.setColor(
            QPalette::WindowText,
            zorpa_components::ComponentsContextExtension::designKitTheme(errorContext).error);
        label->setPalette(palette);
        return static_cast<QWidget *>(label);
      }));
  column->addWidget(new zorpa_components::Gap(kPadding));
  ViewBuilder ok = [weak](QWidget *okContext) -> QWidget * {
    auto *button = new Button(cl(okContext).ok(), std::nullopt, nullptr, ButtonType::primary);
    button->setObjectName(QStringLiteral("getTextModalOkButton"));
    button->setOnTap([button, weak] {
      if (auto entry = weak.lock()) {
        ModalRouteView::popRoute(button, entry->controller->text());
      }
    });
    return button;
  };
  // With no cancel callback, the bar pops without a value; confirmLarger gives OK the larger share
  // of the row.
  column->addWidget(new CancelConfirmModalActionsBar(context, ok, true));
  // Focus is only requested from an enclosing route, and push applies it once the route is in the
  // overlay.
  if (ModalRouteView *route = ModalRouteView::of(context)) {
    route->setInitialFocus(field->lineEdit());
  }
  // Attached last, so the state outlives every view of the body that uses it.
  keepAliveWith(body, state);
  return body;
}

} // namespace

Modal GetTextModal::buildModal() const {
  // A new state is made on every build, so each open starts again from initialText with no error
  // message.
  auto state = std::make_shared<TextEntryState>(initialText);
  ModalBody body = ModalBody::simple(
      [state, label = fieldLabel](QWidget *context) {
        return buildTextEntryBody(context, state, label);
      },
      std::nullopt, [title = title](QWidget *) -> QWidget * { return new ModalTitle(title); });
  return Modal(std::move(body), modalType);
}

QCoro::Task<std::optional<QString>> GetTextModal::open(QWidget *context) const {
  return buildModal().show<QString>(context);
}

} // namespace zorpa_modals
