#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace testing_support {

// The permission bits of `path` itself (a link is not followed); a path that cannot be read fails
// the test.
inline mode_t modeOf(const QString &path) {
  struct stat status {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
  return status.st_mode & 07777;
}

} // namespace testing_support
