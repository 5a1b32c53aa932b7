/*
 * Holds the upload side of crash reporting. It checks endpoints, lists finished reports by name,
 * renames half-written reports, and runs one upload pass. uploadReports() takes the list from
 * ReportQueue::reportsToSend() and POSTs each report's outgoing text through sendHttpRequest, with
 * a timeout, a deadline and limits on the answer's size. It sorts each result into one of three
 * cases: a 2xx answer, an answer with another status, or no answer at all. It returns the totals
 * in UploadOutcome, which the caller logs.
 */
#include "report_uploads.h"

#include "fatal_signal_handler.h"
#include "report_queue.h"

#include "platform/network/request_failures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

#include <optional>

namespace platform::crash_uploads {

namespace {

// "crash-12-34.txt" and "nonfatal-5.txt" match. Files ending in ".partial" or ".attempts" do not,
// so neither is ever sent as a report.
const QRegularExpression &reportName() {
  static const QRegularExpression pattern(
      QStringLiteral("^(crash|nonfatal)-[0-9]+(-[0-9]+)*\\.txt$"));
  return pattern;
}

// Why no answer came, for the log: the bounds in words of their own, any other failure (refused,
// dropped, malformed, idle) as the connection reports it.
QString answerFailure(const NetworkError &error, std::chrono::milliseconds deadline) {
  switch (error.kind()) {
  case NetworkFailure::replyTooLarge:
    return QStringLiteral("the answer is larger than %1 KB").arg(kMaxAnswerBytes / 1024);
  case NetworkFailure::replyHeadTooLarge:
    return QStringLiteral("the answer's head is larger than %1 KB").arg(kMaxAnswerBytes / 1024);
  case NetworkFailure::deadline:
    return QStringLiteral("no answer within %1 s").arg(deadline.count() / 1000.0);
  default:
    return QString::fromStdString(error.what());
  }
}

} // namespace

bool isUsableEndpoint(const QUrl &endpoint) {
  // Only absolute addresses that name a host are accepted, before the scheme is looked at.
  if (!endpoint.isValid() || endpoint.isRelative() || endpoint.host().isEmpty()) {
    return false;
  }
  const QString scheme = endpoint.scheme().toLower();
  if (scheme == QLatin1String("https")) {
    return true;
  }
  if (scheme != QLatin1String("http")) {
    return false;
  }
  const QString host = endpoint.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
    return true;
  }
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QStringList reportFiles(const QString &folder) {
  QStringList files;
  const QDir dir(folder);
  // The list is sorted by file name. Symbolic links and folders are left out.
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
  for (const QFileInfo &entry : entries) {
    if (reportName().match(entry.fileName()).hasMatch()) {
      files.append(entry.absoluteFilePath());
    }
  }
  return files;
}

void adoptPartialReports(const QString &folder) {
  const QString suffix = QString::fromLatin1(fatal_signal_handler::kPartialSuffix);
  const QDir dir(folder);
  const QFileInfoList entries =
      dir.entryInfoList({QStringLiteral("*") + suffix}, QDir::Files | QDir::NoSymLinks);
  for (const QFileInfo &entry : entries) {
    const QString finished = entry.absoluteFilePath().chopped(suffix.size());
    // The half-written report is renamed only when the finished name is a report name that does
    // not exist yet, so it never replaces a finished report. A failed rename leaves the partial
    // file where it was.
    if (reportName().match(QFileInfo(finished).fileName()).hasMatch() && !QFile::exists(finished)) {
      QFile::rename(entry.absoluteFilePath(), finished);
    }
  }
}

QCoro::Task<UploadOutcome> uploadReports(std::shared_ptr<ReportQueue> queue, QUrl endpoint,
                                         std::chrono::milliseconds deadline) {
  UploadOutcome outcome;
  const QStringList files = queue->reportsToSend(outcome.expired);
  for (qsizetype i = 0; i < files.size(); ++i) {
    const std::optional<QByteArray> text = queue->outgoingText(files[i]);
    // An unreadable report is kept without counting an attempt, and the pass goes on with the next
    // report.
    if (!text) {
      ++outcome.kept;
      outcome.problem = QStringLiteral("a report cannot be read");
      continue;
    }
    HttpRequest request{
        QByteArrayLiteral("POST"),
        endpoint.toString(QUrl::FullyEncoded),
        {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")}},
        *text};
    // A status of 0 means no answer came, because sendHttpRequest threw a NetworkError before the
    // status was set.
    int status = 0;
    QString noAnswer;
    try {
      QCoro::Task<RawHttpResponse> sending =
          sendHttpRequest(endpoint, std::move(request), kUploadTimeout, deadline,
                          {kMaxAnswerBytes, kMaxAnswerBytes});
      const RawHttpResponse answer = co_await std::move(sending);
      status = answer.statusCode;
    } catch (const NetworkError &error) {
      noAnswer = answerFailure(error, deadline);
    }
    if (status >= 200 && status < 300) {
      if (queue->markSent(files[i])) {
        ++outcome.sent;
      } else {
        // Sent, but it would be sent again next time; say so rather than count it as done.
        ++outcome.kept;
        outcome.problem = QStringLiteral("a sent report cannot be removed");
      }
      continue;
    }
    // This count includes the current report. With 5 reports and a failure at i = 1, 4 are counted
    // as kept.
    if (status == 0) {
      // Nothing answered: the rest would fail the same way.
      outcome.kept += static_cast<int>(files.size() - i);
      outcome.problem = noAnswer;
      break;
    }
    // Any other status counts as a refusal, including 1xx, 3xx (no redirect is followed) and
    // 4xx/5xx.
    if (queue->markRefused(files[i])) {
      ++outcome.givenUp;
    } else {
      ++outcome.kept;
      outcome.problem = QStringLiteral("HTTP %1").arg(status);
    }
  }
  co_return outcome;
}

} // namespace platform::crash_uploads
