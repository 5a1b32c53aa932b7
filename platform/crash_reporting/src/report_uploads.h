#pragma once

#include "platform/network/http_transport.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>

namespace platform::crash_uploads {

class ReportQueue;

// True for an absolute https address, or an http address on a loopback host.
bool isUsableEndpoint(const QUrl &endpoint);

// The finished reports in `folder` (fatal and non-fatal), oldest first. Links and folders are
// left out.
QStringList reportFiles(const QString &folder);

// Gives reports that a crash left half-written their finished name, so they are sent too.
void adoptPartialReports(const QString &folder);

struct UploadOutcome {
  int sent = 0;
  int kept = 0;
  // Why the last kept report stayed ("HTTP 500", the network's error text, ...).
  QString problem;
  // Removed without a 2xx answer: too old, or refused at the last attempt the queue allows.
  int expired = 0;
  int givenUp = 0;
};

// The most of an answer to a report that is read, its head and its body each; a longer one
// fails the upload.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;
// An upload fails when no byte has moved for this long, connecting included.
constexpr std::chrono::milliseconds kUploadTimeout{std::chrono::seconds(30)};
// A report's upload ends this long after it was sent, however slowly the answer trickles in
// (a report is 512 KB at most, so this leaves even a slow line time to spare).
constexpr std::chrono::milliseconds kUploadDeadline{std::chrono::seconds(60)};

// Sends the reports that `queue` has for this pass to `endpoint`, one POST each (its outgoing
// text, text/plain, no redirect followed), and removes a
// report after a 2xx answer. Any other status counts an attempt (the queue removes the report at
// its bound) and goes on with the next; no answer at all (the endpoint cannot be reached, an
// answer over kMaxAnswerBytes, the deadline passed) keeps it and the rest. Main thread.
QCoro::Task<UploadOutcome> uploadReports(std::shared_ptr<ReportQueue> queue, QUrl endpoint,
                                         std::chrono::milliseconds deadline = kUploadDeadline);

} // namespace platform::crash_uploads
