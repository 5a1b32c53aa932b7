/*
 * Keeps the queue of report files in one folder across program starts. reportsToSend() first
 * removes expired reports, then lists the folder's reports, leaving out those refused earlier in
 * this run. outgoingText() reads at most the size bound, hides the home folders and cuts the text
 * to the bound. After each answer, the uploader calls markSent() or markRefused(). Refusal counts
 * live in "<report>.attempts" files, written with QSaveFile. The in-memory set refusedThisRun_
 * limits each report to one attempt per run.
 */
#include "report_queue.h"

#include "outgoing_report.h"
#include "report_uploads.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform::crash_uploads {

namespace {

const QString &attemptsSuffix() {
  static const QString suffix = QStringLiteral(".attempts");
  return suffix;
}

QString attemptsFileOf(const QString &report) {
  return report + attemptsSuffix();
}

// At most 16 bytes are read. A missing file, unparsable text, zero or a negative number all count
// as zero attempts, while "2\n" gives 2.
int attemptsOf(const QString &report) {
  QFile file(attemptsFileOf(report));
  if (!file.open(QIODevice::ReadOnly)) {
    return 0;
  }
  bool ok = false;
  const int attempts = file.read(16).trimmed().toInt(&ok);
  return ok && attempts > 0 ? attempts : 0;
}

bool writeAttempts(const QString &report, int attempts) {
  QSaveFile file(attemptsFileOf(report));
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  // The count file can be read and written by the owner only, like the reports.
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  file.write(QByteArray::number(attempts) + '\n');
  return file.commit();
}

} // namespace

ReportQueue::ReportQueue(QString folder, QueueRules rules)
    : folder_(std::move(folder)), rules_(std::move(rules)) {}

int ReportQueue::removeExpired() {
  const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-rules_.maxAge.count());
  int removed = 0;
  for (const QString &report : reportFiles(folder_)) {
    const QDateTime written = QFileInfo(report).lastModified();
    // A report whose time cannot be read is never removed for age. A report counts as removed only
    // if deleting it succeeded.
    if (written.isValid() && written < oldest && remove(report)) {
      ++removed;
    }
  }
  const QFileInfoList counts = QDir(folder_).entryInfoList(
      {QStringLiteral("*") + attemptsSuffix()}, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
  // remove() already deletes a report's count. This loop clears counts whose report was deleted
  // some other way.
  for (const QFileInfo &count : counts) {
    if (!QFileInfo::exists(count.absoluteFilePath().chopped(attemptsSuffix().size()))) {
      QFile::remove(count.absoluteFilePath());
    }
  }
  return removed;
}

QStringList ReportQueue::reportsToSend(int &expired) {
  expired += removeExpired();
  QStringList reports = reportFiles(folder_);
  reports.removeIf([this](const QString &report) { return refusedThisRun_.contains(report); });
  return reports;
}

std::optional<QByteArray> ReportQueue::outgoingText(const QString &report) const {
  QFile file(report);
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  // Hiding the home folder only shortens the text, so the bound's worth of the start suffices.
  const QByteArray start = file.read(rules_.maxReportBytes);
  if (file.error() != QFileDevice::NoError) {
    return std::nullopt;
  }
  // The full file size goes to cutToBound, so the cut note gives the stored length rather than the
  // length of what was read.
  return cutToBound(withHomeAsTilde(start, rules_.homeFolders), file.size(), rules_.maxReportBytes);
}

bool ReportQueue::markSent(const QString &report) {
  return remove(report);
}

bool ReportQueue::markRefused(const QString &report) {
  // The report is recorded before the count is updated, so it is skipped for the rest of this run
  // even if the count cannot be written. For example, with maxAttempts 3 the counts 1 and 2 are
  // written, and the third refusal removes the report.
  refusedThisRun_.insert(report);
  const int attempts = attemptsOf(report) + 1;
  if (attempts >= rules_.maxAttempts) {
    return remove(report);
  }
  // A count that cannot be written only lets the report wait longer; its age still bounds it.
  writeAttempts(report, attempts);
  return false;
}

bool ReportQueue::remove(const QString &report) {
  // A report that is already gone counts as removed. Its count file is deleted whatever the result
  // of that removal.
  if (!QFile::remove(report) && QFileInfo::exists(report)) {
    return false;
  }
  QFile::remove(attemptsFileOf(report));
  return true;
}

} // namespace platform::crash_uploads
