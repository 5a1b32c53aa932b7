#pragma once

#include <QString>

#include <vector>

namespace lorvo_app {

// A licence whose text the program ships (in the asset bundle under "licences/").
struct Licence {
  const char *id;    // "LGPL-3.0"
  const char *title; // "GNU Lesser General Public License, Version 3"
  // The text as shipped; empty when it is missing from the bundle.
  QString text() const;
};

// A library the program is built on, its copyright holders and its licence.
struct LicensedLibrary {
  const char *name;
  const char *copyright;
  const char *licenceId;
};

// The licences, each once, in the order the licence page shows them. The GNU GPL 3 is there
// because the LGPL 3 is written as additions to it.
const std::vector<Licence> &shippedLicences();
// The libraries, in the order the licence page lists them.
const std::vector<LicensedLibrary> &licensedLibraries();

// A licence text as paragraphs that wrap at any width: the lines of one paragraph joined by
// single spaces, paragraphs separated by one empty line.
QString reflowedLicenceText(const QString &text);

} // namespace lorvo_app
