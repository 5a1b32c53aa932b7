/*
 * Holds the feedback form's state and submits it. The category enum is mapped to the names the
 * backend expects. submitFeedback reads the text, rating and category once, posts them, and shows
 * a success toast or an error toast. A refused status and a thrown exception are both logged and
 * lead to the error toast; neither is rethrown.
 */
#include "screens/feedback/feedback_bloc.h"

#include "zorpa_components/toast.h"

#include <QLoggingCategory>

#include <exception>

namespace lorvo_app {

Q_LOGGING_CATEGORY(lcFeedback, "lorvo.screens.feedback")

std::string feedbackCategoryName(FeedbackCategory category) {
  switch (category) {
  case FeedbackCategory::bug:
    return "bug";
  case FeedbackCategory::general:
    return "general";
  case FeedbackCategory::featureRequest:
    return "featureRequest";
  }
  // Reached only for a value outside the three enumerators; such a value falls back to "general".
  return "general";
}

QString toString(FeedbackCategory category) {
  return QStringLiteral("FeedbackCategory.") +
         QString::fromStdString(feedbackCategoryName(category));
}

FeedbackBloc::FeedbackBloc(std::shared_ptr<lorvo_server::LorvoBackendBloc> backend,
                           QWidget *toastContext)
    : backend(std::move(backend)), toastContext_(toastContext) {}

QCoro::Task<> FeedbackBloc::submitFeedback() {
  // sending turns true before the body is read, so the send button shows its busy state for the
  // whole request.
  sending.add(true);
  lorvo_server::MainV1SubmitFeedbackPost_RequestBody body;
  body.feedback = text.text().toStdString();
  body.rating = rating.value();
  body.category = feedbackCategoryName(category.value());
  // sent stays false when the request throws, so a thrown error and a non-2xx status both end in
  // the error toast.
  bool sent = false;
  try {
    auto response = co_await backend->api().mainV1SubmitFeedbackPost(std::move(body));
    sent = response.isSuccessful();
    if (!sent) {
      qCInfo(lcFeedback) << "Feedback was refused with status" << response.statusCode;
    }
  } catch (const std::exception &error) {
    qCInfo(lcFeedback) << "Feedback could not be sent:" << error.what();
  }
  try {
    if (sent) {
      zorpa_components::ToastBuilder::showAutoCloseToast(
          toastContext_, QStringLiteral("Feedback erfolgreich gesendet. Danke!"),
          {.type = zorpa_components::ToastType::success});
    } else {
      zorpa_components::ToastBuilder::showSimpleToast(
          toastContext_, QStringLiteral("Fehler beim Senden des Feedbacks."),
          QStringLiteral("Bitte versuchen Sie es erneut."));
    }
  } catch (...) {
    sending.add(false);
    throw;
  }
  sending.add(false);
}

} // namespace lorvo_app
