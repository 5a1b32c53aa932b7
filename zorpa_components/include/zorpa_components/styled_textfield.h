#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace zorpa_components {

// The text of a field, shared between the field and the code that reads it.
class TextEditingController : public QObject {
  Q_OBJECT
public:
  explicit TextEditingController(QString text = {}, QObject *parent = nullptr)
      : QObject(parent), text_(std::move(text)) {}
  QString text() const { return text_; }
  void setText(const QString &text) {
    if (text == text_) {
      return;
    }
    text_ = text;
    emit textChanged(text_);
  }

signals:
  void textChanged(const QString &text);

private:
  QString text_;
};

enum class KeyboardType { text, emailAddress, url, number, multiline, visiblePassword };

struct StyledTextfieldOptions {
  QWidget *label = nullptr;
  std::optional<QString> hint;
  std::optional<int> minLines;
  std::optional<int> maxLines = 1;
  bool autofocus = false;
  bool obscureText = false;
  std::function<void(const QString &)> onChanged;
  std::function<void(const QString &)> onSubmitted;
  QStringList autofillHints;
  KeyboardType keyboardType = KeyboardType::text;
  QWidget *prefix = nullptr;
  QWidget *suffix = nullptr;
};

// The design kit's text field on a controller: the label above, a bordered box with the prefix,
// the input and the suffix. An obscured field masks every character with "•".
class StyledTextfield : public QWidget {
  Q_OBJECT
public:
  static constexpr QChar kObscuringCharacter = QChar(0x2022);

  StyledTextfield(TextEditingController *controller, StyledTextfieldOptions options = {},
                  QWidget *parent = nullptr);

  TextEditingController *controller() const { return controller_; }
  // The one-line input (nullptr for a multi-line field).
  QLineEdit *lineEdit() const { return line_; }
  QPlainTextEdit *textEdit() const { return multi_; }
  QWidget *input() const;
  // The text as shown (masked when obscured).
  QString displayText() const;

protected:
  void paintEvent(QPaintEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  TextEditingController *controller_;
  StyledTextfieldOptions options_;
  QWidget *box_ = nullptr;
  QLineEdit *line_ = nullptr;
  QPlainTextEdit *multi_ = nullptr;
  bool syncing_ = false;
  bool autofocusDone_ = false;
};

} // namespace zorpa_components
