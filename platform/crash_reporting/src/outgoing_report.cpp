#include "outgoing_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace platform::crash_uploads {

namespace {

// Characters that continue a file name, so a home folder followed or preceded by one of them is
// part of another name. Bytes of multi-byte UTF-8 characters count as letters.
bool continuesName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    return true;
  }
  return QByteArrayView("._-+@~#%$").contains(c);
}

bool startsPath(const QByteArray &text, qsizetype at) {
  return at == 0 || (text[at - 1] != '/' && !continuesName(text[at - 1]));
}

bool endsFolder(const QByteArray &text, qsizetype at) {
  return at == text.size() || text[at] == '/' || !continuesName(text[at]);
}

QByteArray withFolderAsTilde(const QByteArray &text, const QByteArray &folder) {
  QByteArray result;
  qsizetype copied = 0;
  for (qsizetype at = text.indexOf(folder); at >= 0; at = text.indexOf(folder, at + 1)) {
    const qsizetype end = at + folder.size();
    if (at < copied || !startsPath(text, at) || !endsFolder(text, end)) {
      continue;
    }
    result.append(text.constData() + copied, at - copied);
    result.append('~');
    copied = end;
  }
  if (copied == 0) {
    return text;
  }
  result.append(text.constData() + copied, text.size() - copied);
  return result;
}

// `at`, or the start of the UTF-8 character that `at` is inside of; a character that the end of
// `text` cuts counts as one that `text.size()` is inside of.
qsizetype characterStart(const QByteArray &text, qsizetype at) {
  const auto isContinuation = [&text](qsizetype i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  if (at < text.size()) {
    while (at > 0 && isContinuation(at)) {
      --at;
    }
    return at;
  }
  qsizetype lead = text.size();
  while (lead > 0 && isContinuation(lead - 1)) {
    --lead;
  }
  if (lead == 0) {
    return 0;
  }
  --lead;
  const auto first = static_cast<unsigned char>(text[lead]);
  const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return lead + length > text.size() ? lead : text.size();
}

} // namespace

QByteArrayList homeFoldersOfThisUser() {
  QByteArrayList folders;
  const QString home = QDir::cleanPath(QDir::homePath());
  for (const QString &folder : {home, QFileInfo(home).canonicalFilePath()}) {
    const QByteArray encoded = QFile::encodeName(folder);
    if (!folder.isEmpty() && folder != QDir::rootPath() && QDir::isAbsolutePath(folder) &&
        !folders.contains(encoded)) {
      folders.append(encoded);
    }
  }
  return folders;
}

QByteArray withHomeAsTilde(QByteArray text, const QByteArrayList &homeFolders) {
  for (QByteArray folder : homeFolders) {
    while (folder.size() > 1 && folder.endsWith('/')) {
      folder.chop(1);
    }
    if (folder.size() > 1 && folder.startsWith('/')) {
      text = withFolderAsTilde(text, folder);
    }
  }
  return text;
}

QByteArray cutToBound(QByteArray start, qint64 storedBytes, qint64 maxBytes) {
  const qint64 wholeBytes = std::max<qint64>(storedBytes, start.size());
  if (wholeBytes <= maxBytes) {
    return start;
  }
  const auto note = [wholeBytes](qint64 kept) {
    return "cut: first " + QByteArray::number(kept) + " of " + QByteArray::number(wholeBytes) +
           " bytes\n";
  };
  // Room for the note with the largest number it can hold, and for a line break before it.
  qsizetype keep = std::max<qint64>(0, maxBytes - note(maxBytes).size() - 1);
  keep = std::min(keep, start.size());
  const qsizetype lineEnd = keep > 0 ? start.lastIndexOf('\n', keep - 1) : -1;
  keep = lineEnd >= 0 ? lineEnd + 1 : characterStart(start, keep);
  start.truncate(keep);
  if (!start.isEmpty() && !start.endsWith('\n')) {
    start.append('\n');
  }
  start.append(note(keep));
  return start;
}

} // namespace platform::crash_uploads
