/*
 * Builds the welcome block. A header puts the app logo at size 48, left-aligned, above a bold
 * 18-pixel greeting. Below the header, a 12-pixel label shows the welcome paragraphs. text() joins
 * four literal paragraphs; each one but the last ends with a newline, so the label shows them as
 * separate blocks. The object names welcomeLorvoHeader, welcomeLorvoText and welcomeParagraphs
 * identify the parts.
 */
#include "screens/common/welcome_lorvo_text.h"

#include "screens/common/screen_parts.h"

#include "frames/app_logo.h"

#include <QVBoxLayout>

namespace lorvo_app {

using zorpa_components::TextStyle;

WelcomeLorvoHeader::WelcomeLorvoHeader(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("welcomeLorvoHeader"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // Stretch 0 with AlignLeft keeps the logo at its own size on the left instead of letting the
  // layout widen it.
  layout->addWidget(new AppLogo(48), 0, Qt::AlignLeft);
  layout->addWidget(screen_parts::label(QStringLiteral("Willkommen bei Lorvo"),
                                        TextStyle{.pixelSize = 18, .weight = QFont::Bold}));
}

// The second paragraph names a settings section and a toggle label, and the third names a button
// label. These are plain text and are not tied to those widgets, so renaming any of them leaves
// this text out of step.
QString WelcomeLorvoText::text() {
  return QStringLiteral(
             "Schön, dass Sie Lorvo nutzen. Lorvo ist eine KI-gestützte "
             "Spracherkennungssoftware, die Ihre gesprochenen Diktate automatisch in Text "
             "umwandelt und Sie bei Ihrer Dokumentationsarbeit unterstützt.\n") +
         QStringLiteral(
             "Um die Spracherkennung kontinuierlich zu verbessern, können anonyme "
             "Sprachaufnahmen automatisch zur Qualitätsoptimierung verwendet werden. Diese "
             "Funktion können Sie jederzeit in den Einstellungen unter Datenschutz deaktivieren "
             "indem Sie den Button bei „Automatische Nutzung für Qualitätsverbesserung“ "
             "ausschalten. Wenn dieser deaktiviert ist, werden keine Sprachdaten automatisch "
             "übermittelt.\n") +
         QStringLiteral(
             "Darüber hinaus können Sie auch gezielt einzelne Diktate zur Verbesserung der "
             "Spracherkennung einreichen - ganz einfach, indem Sie mit der Maus über einen "
             "transkribierten Text in Lorvo fahren und den Button „Training“ klicken. Dort haben "
             "Sie dann die Möglichkeit, den korrigierten Text für das Training einzureichen. Dies "
             "ist selbstverständlich freiwillig. Sie können Lorvo auch ohne das Einreichen von "
             "korrigierten Texten ganz normal nutzen.\n") +
         QStringLiteral("Viel Spaß mit Lorvo!");
}

WelcomeLorvoText::WelcomeLorvoText(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("welcomeLorvoText"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // 12 pixels separate the header from the paragraphs; the header uses 8 internally.
  layout->setSpacing(12);
  layout->addWidget(new WelcomeLorvoHeader);
  // The whole text goes into one label, so the paragraph breaks come only from the newlines in
  // text().
  auto *paragraphs = screen_parts::label(text(), TextStyle{.pixelSize = 12});
  paragraphs->setObjectName(QStringLiteral("welcomeParagraphs"));
  layout->addWidget(paragraphs);
}

} // namespace lorvo_app
