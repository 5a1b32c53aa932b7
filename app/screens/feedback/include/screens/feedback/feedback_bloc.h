#pragma once

#include "lorvo_server_gateway/lorvo_backend_bloc.h"

#include "zorpa_components/styled_textfield.h"
#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/data_subject.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

namespace lorvo_app {

// What the feedback is about, in this order.
enum class FeedbackCategory { bug, general, featureRequest };

// The name sent to the backend ("bug", "general", "featureRequest").
std::string feedbackCategoryName(FeedbackCategory category);
// "FeedbackCategory.<name>"
QString toString(FeedbackCategory category);

// The feedback form of one visit of the feedback page: the text, the rating from one to five
// and the category, and the sending flag while the form goes to the backend. It lives and dies
// with its page. Main thread only.
class FeedbackBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(FeedbackBloc)

  // Toasts are shown above `toastContext` (the page); without one, showing them fails.
  FeedbackBloc(std::shared_ptr<lorvo_server::LorvoBackendBloc> backend,
               QWidget *toastContext = nullptr);

  // Sends the text as typed, the rating and the category's name. A 2xx answer shows the
  // success toast; another status, or a request that fails, the error toast that stays.
  // Sending is true meanwhile and false afterwards, also when showing a toast fails (that
  // failure is passed on). The caller keeps the component alive until it completes.
  QCoro::Task<> submitFeedback();

  const std::shared_ptr<lorvo_server::LorvoBackendBloc> backend;
  zorpa_components::TextEditingController text;
  zorpa_utils::DataSubject<bool> sending{false};
  zorpa_utils::DataSubject<int> rating{5};
  zorpa_utils::DataSubject<FeedbackCategory> category{FeedbackCategory::general};

private:
  QPointer<QWidget> toastContext_;
};

} // namespace lorvo_app
