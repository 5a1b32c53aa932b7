/*
 * Holds the tables of bundled libraries and shipped licences, and reads each licence's text from
 * the Qt resources. It also reflows hard-wrapped licence files into plain paragraphs.
 */
#include "screens/settings/licences.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace lorvo_app {

QString Licence::text() const {
  // For example, id "MIT" reads ":/licences/MIT.txt"; a resource that cannot be opened yields an
  // empty string.
  QFile file(QStringLiteral(":/licences/%1.txt").arg(QString::fromLatin1(id)));
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

const std::vector<Licence> &shippedLicences() {
  // Built once, on first call; libraries refer to these entries through licenceId.
  static const std::vector<Licence> licences{
      {"LGPL-3.0", "GNU Lesser General Public License, Version 3"},
      {"GPL-3.0", "GNU General Public License, Version 3"},
      {"LGPL-2.1", "GNU Lesser General Public License, Version 2.1"},
      {"MIT", "MIT License"},
      {"BSD-2-Clause", "BSD 2-Clause License"},
      {"public-domain-sqlite", "Gemeinfrei (public domain)"},
  };
  return licences;
}

const std::vector<LicensedLibrary> &licensedLibraries() {
  static const std::vector<LicensedLibrary> libraries{
      {"Qt", "The Qt Company Ltd. and other contributors", "LGPL-3.0"},
      {"QCoro", "2021-2022 Daniel Vrátil", "MIT"},
      {"nlohmann/json", "2013-2022 Niels Lohmann", "MIT"},
      {"SQLite", "D. Richard Hipp", "public-domain-sqlite"},
      {"QtKeychain", "2011-2015 Frank Osterfeld, 2016 Mathias Hasselmann, 2018 François Revol",
       "BSD-2-Clause"},
      {"FFmpeg (libavcodec, libavformat, libswresample)", "the FFmpeg developers", "LGPL-2.1"},
      {"PulseAudio (libpulse)", "the PulseAudio developers", "LGPL-2.1"},
      {"libudev", "the systemd developers", "LGPL-2.1"},
  };
  return libraries;
}

QString reflowedLicenceText(const QString &text) {
  // A blank line is a line holding only spaces or tabs.
  static const QRegularExpression blankLines(QStringLiteral("\\n[ \\t]*\\n"));
  QStringList paragraphs;
  for (const QString &paragraph : text.split(blankLines, Qt::SkipEmptyParts)) {
    // simplified joins a paragraph's wrapped lines with single spaces; for example, "a\nb\n\n\nc"
    // becomes "a b\n\nc".
    const QString joined = paragraph.simplified();
    if (!joined.isEmpty()) {
      paragraphs << joined;
    }
  }
  return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace lorvo_app
