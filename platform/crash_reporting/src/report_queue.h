#pragma once

#include <QByteArrayList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace platform::crash_uploads {

// How long a report waits to be sent, how large it may leave, and whose home folder it hides.
struct QueueRules {
  // A report that the endpoint refused (answered, but not with 2xx) at this many starts is
  // removed. Attempts that got no answer do not count: the machine may simply be offline.
  int maxAttempts = 0;
  // A report older than this (by its file's time) is removed unsent.
  std::chrono::seconds maxAge{0};
  // A longer report is cut to this size before it is sent.
  qint64 maxReportBytes = 0;
  // Paths in these folders are sent from "~".
  QByteArrayList homeFolders;
};

// The reports of one folder that wait to be sent, for one run of the program. The reports stay
// as the handlers wrote them; the count of refused attempts of a report is kept beside it, in
// "<report>.attempts" (a decimal number; a missing or unreadable one counts as none), so older
// versions still read the folder. What is sent is cut to the bound and has the home folder
// written as "~". Main thread.
class ReportQueue {
public:
  ReportQueue(QString folder, QueueRules rules);

  const QueueRules &rules() const { return rules_; }

  // Removes the reports older than the bound (and attempt counts whose report is gone); returns
  // how many reports it removed.
  int removeExpired();

  // The reports to send now, oldest first: every report of the folder, except the ones the
  // endpoint refused earlier in this run (each start makes one attempt). Removes expired ones
  // first and adds their number to `expired`.
  QStringList reportsToSend(int &expired);

  // The text to send for `report`, cut and with the home folder hidden; none when the report
  // cannot be read.
  std::optional<QByteArray> outgoingText(const QString &report) const;

  // After a 2xx answer: removes `report` and its attempt count. False when it cannot be removed.
  bool markSent(const QString &report);

  // After an answer that is not 2xx: counts one attempt. At the bound the report is removed and
  // true returned; otherwise it waits for the next start.
  bool markRefused(const QString &report);

private:
  bool remove(const QString &report);

  QString folder_;
  QueueRules rules_;
  QSet<QString> refusedThisRun_;
};

} // namespace platform::crash_uploads
