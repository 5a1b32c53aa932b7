#pragma once

#include <QString>

namespace lorvo_app {

// Lets Qt's own views (the file dialog, the standard buttons of message boxes) speak the
// interface's language: installs Qt's translations of `languageCode` ("de", "en") from Qt's
// translations folder in place of the ones installed before. English needs none; a language
// without translations leaves Qt's English texts. Process-wide; main thread. True when Qt's
// texts are now in that language.
bool useQtTranslations(const QString &languageCode);

} // namespace lorvo_app
