/*
 * Shows dictation toasts through ToastBuilder in the stored context. Both methods first check for
 * a context and a toast root above it. Without either, the toast is not shown and only its title
 * is printed to the dictation log, so the call returns quietly.
 */
#include "blocs/dictation/dictation_toasts.h"

#include "dictation_logging.h"

namespace lorvo_app {

using zorpa_components::ToastBuilder;
using zorpa_components::ToastRoot;

void KitDictationToasts::showSimpleToast(const QString &title, std::optional<QString> subtitle) {
  if (!context_ || !ToastRoot::of(context_)) {
    qCInfo(lcDictation).noquote() << "No toast root for the toast:" << title;
    return;
  }
  ToastBuilder::showSimpleToast(context_, title, std::move(subtitle));
}

void KitDictationToasts::showAutoCloseToast(const QString &title, std::optional<QString> subtitle,
                                            zorpa_components::ToastType type) {
  if (!context_ || !ToastRoot::of(context_)) {
    qCInfo(lcDictation).noquote() << "No toast root for the toast:" << title;
    return;
  }
  ToastBuilder::showAutoCloseToast(context_, title, {std::move(subtitle), type});
}

} // namespace lorvo_app
