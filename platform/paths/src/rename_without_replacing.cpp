/*
 * Moves a file to a new name without ever replacing an existing one: first with renameat2 and
 * RENAME_NOREPLACE, then with link and unlink where that flag is refused.
 */
#include "platform/paths/rename_without_replacing.h"

#include <QFile>

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void fail(int error, const QString &from, const QString &to) {
  throw std::system_error(error, std::generic_category(),
                          "cannot rename " + from.toStdString() + " to " + to.toStdString());
}

} // namespace

bool renameWithoutReplacing(const QString &from, const QString &to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
      0) {
    return true;
  }
  if (errno == EEXIST) {
    return false;
  }
  // EINVAL or ENOSYS mean the flag or the call is not supported; every other error is final.
  if (errno != EINVAL && errno != ENOSYS) {
    fail(errno, from, to);
  }
  // A file system without RENAME_NOREPLACE: a hard link never replaces either.
  if (::link(source.constData(), target.constData()) != 0) {
    if (errno == EEXIST) {
      return false;
    }
    fail(errno, from, to);
  }
  if (::unlink(source.constData()) != 0) {
    // Saved first, because the unlink of the new name can change errno, and the error thrown is
    // the one from removing `from`.
    const int error = errno;
    ::unlink(target.constData());
    fail(error, from, to);
  }
  return true;
}

} // namespace platform
