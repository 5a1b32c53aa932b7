// The development backend as a program: `lorvo_dev_backend [--port N]` serves the backend and
// authentication API on 127.0.0.1 until it is stopped.
#include "dev_backend/dev_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>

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
  parser.process(app);

  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) {
    std::fprintf(stderr, "lorvo_dev_backend: --port needs a number from 0 to 65535\n");
    return 2;
  }
  dev_backend::DevBackend backend;
  backend.setPrintRequests(true);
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
  std::printf("lorvo_dev_backend listening on %s\n", backend.baseUrl().c_str());
  std::fflush(stdout);
  return QCoreApplication::exec();
}
