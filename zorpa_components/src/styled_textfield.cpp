/*
 * Builds a labelled text field: an optional label above a box that holds an optional prefix, the
 * input and an optional suffix. The input is a QLineEdit for single-line options and a
 * QPlainTextEdit otherwise. It stays in two-way sync with the TextEditingController, and the
 * syncing_ flag stops each side's update from echoing back. The widget paints the box's rounded
 * border itself, repaints when the input's focus changes (seen through an event filter), and can
 * take focus once on its first show.
 */
#include "zorpa_components/styled_textfield.h"

#include "zorpa_components/kit_context.h"
#include "zorpa_components/tappable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QVBoxLayout>

namespace zorpa_components {

namespace {
// Masks obscured text with "•" whatever the platform style would use.
class ObscuringStyle : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                QStyleHintReturn *returnData) const override {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) {
      return StyledTextfield::kObscuringCharacter.unicode();
    }
    if (hint == QStyle::SH_LineEdit_PasswordMaskDelay) {
      // A mask delay of 0 hides each typed character at once instead of showing it briefly.
      return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

Qt::InputMethodHints hintsFor(KeyboardType type) {
  switch (type) {
  case KeyboardType::emailAddress:
    return Qt::ImhEmailCharactersOnly;
  case KeyboardType::url:
    return Qt::ImhUrlCharactersOnly;
  case KeyboardType::number:
    return Qt::ImhDigitsOnly;
  case KeyboardType::visiblePassword:
    return Qt::ImhNoPredictiveText;
  // Any other keyboard type adds no input-method restriction.
  default:
    return Qt::ImhNone;
  }
}
} // namespace

StyledTextfield::StyledTextfield(TextEditingController *controller, StyledTextfieldOptions options,
                                 QWidget *parent)
    : QWidget(parent), controller_(controller), options_(std::move(options)) {
  setObjectName(QStringLiteral("styledTextfield"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  if (options_.label != nullptr) {
    QFont labelFont = options_.label->font();
    labelFont.setPixelSize(14);
    labelFont.setWeight(QFont::Medium);
    options_.label->setFont(labelFont);
    column->addWidget(options_.label);
  }
  box_ = new QWidget;
  box_->setObjectName(QStringLiteral("styledTextfieldBox"));
  auto *row = new QHBoxLayout(box_);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(6);
  if (options_.prefix != nullptr) {
    row->addWidget(options_.prefix);
  }
  // The field is multi-line unless maxLines is exactly 1 and minLines is at most 1. For example,
  // an unset maxLines reads as 0, so the field is multi-line, and maxLines 1 with minLines 2 is
  // still multi-line.
  const bool multiline = options_.maxLines.value_or(0) != 1 || options_.minLines.value_or(1) > 1;
  QWidget *input = nullptr;
  if (multiline) {
    multi_ = new QPlainTextEdit;
    multi_->setFrameShape(QFrame::NoFrame);
    multi_->setPlainText(controller_->text());
    multi_->setTabChangesFocus(true);
    if (options_.hint) {
      multi_->setPlaceholderText(*options_.hint);
    }
    const int lineHeight = multi_->fontMetrics().lineSpacing();
    // Heights are whole lines plus 8 pixels. For example, a 16-pixel line spacing with minLines 3
    // gives a minimum height of 56.
    multi_->setMinimumHeight(lineHeight * options_.minLines.value_or(1) + 8);
    if (options_.maxLines) {
      multi_->setMaximumHeight(lineHeight * *options_.maxLines + 8);
    }
    // While the controller is being written, syncing_ is set, so the controller handler at the end
    // of the constructor does not write the same text back. onChanged runs only after the flag is
    // cleared.
    connect(multi_, &QPlainTextEdit::textChanged, this, [this] {
      if (syncing_) {
        return;
      }
      syncing_ = true;
      controller_->setText(multi_->toPlainText());
      syncing_ = false;
      if (options_.onChanged) {
        options_.onChanged(multi_->toPlainText());
      }
    });
    input = multi_;
  } else {
    line_ = new QLineEdit;
    line_->setFrame(false);
    line_->setText(controller_->text());
    if (options_.hint) {
      line_->setPlaceholderText(*options_.hint);
    }
    if (options_.obscureText) {
      // setStyle does not take ownership, so the style is parented to the line edit and deleted
      // with it.
      auto *style = new ObscuringStyle;
      style->setParent(line_);
      line_->setStyle(style);
      line_->setEchoMode(QLineEdit::Password);
    }
    connect(line_, &QLineEdit::textChanged, this, [this](const QString &text) {
      if (syncing_) {
        return;
      }
      syncing_ = true;
      controller_->setText(text);
      syncing_ = false;
      if (options_.onChanged) {
        options_.onChanged(text);
      }
    });
    // Only the single-line field is wired for submission; the multi-line editor never calls
    // onSubmitted.
    connect(line_, &QLineEdit::returnPressed, this, [this] {
      if (options_.onSubmitted) {
        options_.onSubmitted(line_->text());
      }
    });
    input = line_;
  }
  input->setObjectName(QStringLiteral("styledTextfieldInput"));
  input->setInputMethodHints(hintsFor(options_.keyboardType));
  input->setProperty("autofillHints", options_.autofillHints);
  // The filter lets eventFilter repaint the box border when the input gains or loses focus.
  input->installEventFilter(this);
  row->addWidget(input, 1);
  if (options_.suffix != nullptr) {
    row->addWidget(options_.suffix);
  }
  column->addWidget(box_);
  // Focus given to this widget passes on to the input.
  setFocusProxy(input);
  // Text set through the controller shows in the field.
  connect(controller_, &TextEditingController::textChanged, this, [this](const QString &text) {
    if (syncing_) {
      return;
    }
    syncing_ = true;
    // Exactly one of line_ and multi_ is set, and the constructor chose which.
    if (line_ != nullptr) {
      line_->setText(text);
    } else {
      multi_->setPlainText(text);
    }
    syncing_ = false;
  });
}

QWidget *StyledTextfield::input() const {
  return line_ != nullptr ? static_cast<QWidget *>(line_) : multi_;
}

QString StyledTextfield::displayText() const {
  return line_ != nullptr ? line_->displayText() : multi_->toPlainText();
}

void StyledTextfield::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // autofocusDone_ limits autofocus to the first show, so hiding and showing the field again does
  // not take focus.
  if (options_.autofocus && !autofocusDone_) {
    autofocusDone_ = true;
    input()->setFocus(Qt::OtherFocusReason);
  }
}

bool StyledTextfield::eventFilter(QObject *watched, QEvent *event) {
  if (watched == input() &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    // The border belongs to this widget's paint, not the input's, so a focus change needs a
    // repaint here.
    update();
  }
  return QWidget::eventFilter(watched, event);
}

void StyledTextfield::paintEvent(QPaintEvent *) {
  const DesignKitTheme &theme = ComponentsContextExtension::designKitTheme(this);
  QPainter painter(this);
  const bool focused = input()->hasFocus();
  // The box is inset by half a pixel so that a 1-pixel stroke lands on pixel centres.
  const QRectF box = QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
  // A focused field draws the primary colour at width 2; otherwise it draws the border colour at
  // width 1.
  paintRoundedBox(painter, box, CornerRadii::all(6), theme.background,
                  BorderSide{focused ? theme.primary : theme.border, focused ? 2.0 : 1.0});
}

} // namespace zorpa_components
