#include "dictation/text_delivery.h"

#include "typefill/typefill_platform.h"

#include <QClipboard>
#include <QGuiApplication>

namespace lorvo_app {

void SystemTextDelivery::setClipboardText(const std::string &text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

QCoro::Task<bool> SystemTextDelivery::pasteIntoCursorViaClipboard(std::string text) {
  return typefill::TypefillPlatform::instance()->pasteIntoCursorViaClipboard(std::move(text));
}

QCoro::Task<bool> SystemTextDelivery::pasteIntoCursor(std::string text) {
  return typefill::TypefillPlatform::instance()->pasteIntoCursor(std::move(text));
}

} // namespace lorvo_app
