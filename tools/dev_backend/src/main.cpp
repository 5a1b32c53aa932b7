// The development backend as a program: `lorvo_dev_backend [--port N] [--data FOLDER]` serves
// the backend and authentication API on 127.0.0.1 until it is stopped, and keeps its accounts
// and sessions in FOLDER (by default "lorvo_dev_backend" in the user's data folder), so that
// the program stays signed in when the backend is started again.
#include "dev_backend/dev_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("lorvo_dev_backend");

  QCommandLineParser parser;
  parser.setApplicationDescription("Local development backend for Lorvo (127.0.0.1 only).");
  parser.addHelpOption();
  const QCommandLineOption portOption("port", "Port to listen on (0: any free port).", "N", "8787");
  parser.addOption(portOption);
  const QCommandLineOption appcastOption(
      "appcast-version", "Build version of the release that the update feed lists.", "VERSION");
  parser.addOption(appcastOption);
  const QCommandLineOption dataOption(
      "data",
      "Folder of the accounts and sessions (default: lorvo_dev_backend in the data folder).",
      "FOLDER");
  parser.addOption(dataOption);
  parser.process(app);

  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) {
    std::fprintf(stderr, "lorvo_dev_backend: --port needs a number from 0 to 65535\n");
    return 2;
  }
  const QString data = parser.isSet(dataOption)
                           ? QDir(parser.value(dataOption)).absolutePath()
                           : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                 QStringLiteral("/lorvo_dev_backend");
  dev_backend::DevBackend backend;
  backend.setPrintRequests(true);
  try {
    backend.keepDataIn(data);
  } catch (const std::exception &error) {
    std::fprintf(stderr, "lorvo_dev_backend: cannot keep data in %s: %s\n",
                 data.toLocal8Bit().constData(), error.what());
    return 1;
  }
  if (parser.isSet(appcastOption)) {
    dev_backend::AppcastRelease release;
    release.version = parser.value(appcastOption).toStdString();
    release.shortVersion = release.version;
    backend.setAppcastRelease(release);
  }
  if (!backend.start(static_cast<quint16>(port))) {
    std::fprintf(stderr, "lorvo_dev_backend: cannot listen on 127.0.0.1:%u\n", port);
    return 1;
  }
  std::printf("lorvo_dev_backend listening on %s, data in %s\n", backend.baseUrl().c_str(),
              data.toLocal8Bit().constData());
  std::fflush(stdout);
  return QCoreApplication::exec();
}
