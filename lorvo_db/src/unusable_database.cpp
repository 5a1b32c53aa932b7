/*
 * Moves a database that cannot be used aside, together with its journal, WAL and shm files, under
 * the name ".unusable-<day>" plus a number, without replacing any existing file. If only part of
 * the move succeeds, whatever was moved is moved back. UnusableDatabaseError carries the file and
 * the reason along with the message.
 */
#include "lorvo_db/unusable_database.h"

#include "platform/paths/rename_without_replacing.h"

#include <QFileInfo>

#include <array>
#include <vector>

namespace lorvo_db {

namespace {

// The files SQLite keeps beside a database, named by appending these to its name.
constexpr std::array<const char *, 3> kSideFileSuffixes = {"-journal", "-wal", "-shm"};
// More copies of one day than anybody keeps; past it the move fails instead of looping on.
constexpr int kMostCopiesOfADay = 1000;

bool existsWithoutFollowing(const QString &path) {
  const QFileInfo info(path);
  // exists() follows links, so a dangling link is caught by isSymLink instead.
  return info.exists() || info.isSymLink();
}

// Moves what was moved so far back to its old name, newest first.
void moveBack(const std::vector<std::pair<QString, QString>> &moved) {
  // Walks the list in reverse, undoing the newest rename first.
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
    platform::renameWithoutReplacing(it->second, it->first);
  }
}

} // namespace

UnusableDatabaseError::UnusableDatabaseError(std::string file, UnusableDatabaseReason reason,
                                             const std::string &message)
    : std::runtime_error(message), file_(std::move(file)), reason_(reason) {}

QString unusableDatabaseAsideName(const QString &file, QDate day, int number) {
  QString name = file + QStringLiteral(".unusable-") + day.toString(Qt::ISODate);
  // Number 1 gets no suffix: for a given day, number 1 gives file.unusable-<day> and number 3
  // gives file.unusable-<day>.3.
  if (number > 1) {
    name += u'.' + QString::number(number);
  }
  return name;
}

QString setAsideUnusableDatabase(const QString &file, QDate day) {
  const std::string what = "The database " + file.toStdString() + " could not be moved aside: ";
  if (!existsWithoutFollowing(file)) {
    throw std::runtime_error(what + "it is no longer there");
  }
  // Tries numbers 1 to kMostCopiesOfADay. A number is taken when the aside name or any of its
  // side-file names exists.
  for (int number = 1; number <= kMostCopiesOfADay; ++number) {
    const QString aside = unusableDatabaseAsideName(file, day, number);
    bool taken = existsWithoutFollowing(aside);
    for (const char *suffix : kSideFileSuffixes) {
      taken = taken || existsWithoutFollowing(aside + QLatin1String(suffix));
    }
    if (taken) {
      continue;
    }
    std::vector<std::pair<QString, QString>> moved;
    try {
      // The rename fails when the aside name appeared after the check; the loop then moves on to
      // the next number.
      if (!platform::renameWithoutReplacing(file, aside)) {
        continue; // taken since the look
      }
      moved.emplace_back(file, aside);
      for (const char *suffix : kSideFileSuffixes) {
        const QString side = file + QLatin1String(suffix);
        // Side files that do not exist are skipped. A side file that cannot be renamed throws, so
        // that the database and any side files already moved are moved back.
        if (!existsWithoutFollowing(side)) {
          continue;
        }
        if (!platform::renameWithoutReplacing(side, aside + QLatin1String(suffix))) {
          throw std::runtime_error((aside + QLatin1String(suffix)).toStdString() +
                                   " appeared meanwhile");
        }
        moved.emplace_back(side, aside + QLatin1String(suffix));
      }
    } catch (const std::exception &error) {
      try {
        moveBack(moved);
      } catch (const std::exception &backError) {
        // When moving back fails as well, the message says where the database now is.
        throw std::runtime_error(what + error.what() + "; moving it back failed too (" +
                                 backError.what() + "), it is now at " + aside.toStdString());
      }
      throw std::runtime_error(what + error.what());
    }
    return aside;
  }
  // Reached only when every number up to kMostCopiesOfADay was taken or lost to a race.
  throw std::runtime_error(what + std::to_string(kMostCopiesOfADay) +
                           " copies of this day are kept already");
}

} // namespace lorvo_db
