/*
 * Prints chosen log categories without Qt's category prefix. Their messages are relabelled as Qt's
 * default category and passed to the handler that was in place before. Only the fixed list below
 * qualifies, matched by exact text.
 */
#include "runtime/log_lines.h"

#include <QMessageLogContext>
#include <QString>

#include <array>
#include <atomic>
#include <cstring>

namespace runtime {

namespace {

constexpr std::array kBareLineCategories = {
    "lorvo.auth",
    "lorvo.auto_updater",
    "lorvo.cores",
    "lorvo.dictation",
    "lorvo.engine",
    "lorvo.frames",
    "lorvo.native_tools",
    "lorvo.platform.audio",
    "lorvo.platform.hid",
    "lorvo.platform.key_monitors",
    "lorvo.platform.permissions",
    "lorvo.platform.updater",
    "lorvo.server_config",
};

// Qt names its default category so; its lines print without a prefix.
constexpr const char *kQtDefaultCategory = "default";

// The handler that messages go on to; atomic because Qt may call message handlers on any thread.
std::atomic<QtMessageHandler> next{nullptr};

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  const QtMessageHandler forward = next.load();
  if (!printsBareLines(context.category)) {
    forward(type, context, text);
    return;
  }
  // Carries over file, line and function; only the category changes.
  const QMessageLogContext asDefault(context.file, context.line, context.function,
                                     kQtDefaultCategory);
  forward(type, asDefault, text);
}

} // namespace

bool printsBareLines(const char *category) {
  if (category == nullptr) {
    return false;
  }
  for (const char *bare : kBareLineCategories) {
    if (std::strcmp(bare, category) == 0) {
      return true;
    }
  }
  return false;
}

QtMessageHandler installLogLineHandler() {
  const QtMessageHandler previous = qInstallMessageHandler(&handleMessage);
  // Skipped when this handler is already in place, so installing twice never makes it forward to
  // itself.
  if (previous != &handleMessage) {
    next.store(previous);
  }
  return previous;
}

} // namespace runtime
