#pragma once

#include <QString>
#include <QWidget>

namespace lorvo_app {

// The product logo at the start of the line and "Willkommen bei Lorvo" below it.
class WelcomeLorvoHeader : public QWidget {
  Q_OBJECT
public:
  explicit WelcomeLorvoHeader(QWidget *parent = nullptr);
};

// The welcome header followed by the four paragraphs that introduce the program, shown on the
// terms page before sign-in and on the info page of the settings.
class WelcomeLorvoText : public QWidget {
  Q_OBJECT
public:
  explicit WelcomeLorvoText(QWidget *parent = nullptr);

  // The four paragraphs joined by line breaks, as shown.
  static QString text();
};

} // namespace lorvo_app
