#include "report_uploads.h"

#include "fatal_signal_handler.h"
#include "report_queue.h"

#include "platform/network/bounded_reply.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <optional>

namespace platform::crash_uploads {

namespace {

constexpr int kTransferTimeoutMs = 30'000;

const QRegularExpression &reportName() {
  static const QRegularExpression pattern(
      QStringLiteral("^(crash|nonfatal)-[0-9]+(-[0-9]+)*\\.txt$"));
  return pattern;
}

// Why an answer was cut short, or nothing. A redirect is not followed (its status is the
// answer), so only the bounds can cut one short.
QString answerFailure(ReplyFailure failure, std::chrono::milliseconds deadline) {
  switch (failure) {
  case ReplyFailure::tooLarge:
    return QStringLiteral("the answer is larger than %1 KB").arg(kMaxAnswerBytes / 1024);
  case ReplyFailure::deadlinePassed:
    return QStringLiteral("no answer within %1 s").arg(deadline.count() / 1000.0);
  default:
    return {};
  }
}

} // namespace

bool isUsableEndpoint(const QUrl &endpoint) {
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
    if (reportName().match(QFileInfo(finished).fileName()).hasMatch() && !QFile::exists(finished)) {
      QFile::rename(entry.absoluteFilePath(), finished);
    }
  }
}

QCoro::Task<UploadOutcome> uploadReports(std::shared_ptr<QNetworkAccessManager> network,
                                         std::shared_ptr<ReportQueue> queue, QUrl endpoint,
                                         std::chrono::milliseconds deadline) {
  UploadOutcome outcome;
  const QStringList files = queue->reportsToSend(outcome.expired);
  for (qsizetype i = 0; i < files.size(); ++i) {
    const std::optional<QByteArray> text = queue->outgoingText(files[i]);
    if (!text) {
      ++outcome.kept;
      outcome.problem = QStringLiteral("a report cannot be read");
      continue;
    }
    const QByteArray &body = *text;

    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("text/plain; charset=utf-8"));
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network->post(request, body));
    QNetworkReply *raw = reply.get();
    QCoro::Task<BoundedReply> reading = readBounded(raw, {kMaxAnswerBytes, deadline});
    const BoundedReply answer = co_await std::move(reading);
    const QString cutShort = answerFailure(answer.failure, deadline);
    const int status =
        cutShort.isEmpty() ? raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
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
    if (status == 0) {
      // Nothing answered: the rest would fail the same way.
      outcome.kept += static_cast<int>(files.size() - i);
      outcome.problem = cutShort.isEmpty() ? raw->errorString() : cutShort;
      break;
    }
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
