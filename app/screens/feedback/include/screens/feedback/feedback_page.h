#pragma once

#include "screens/feedback/feedback_bloc.h"

#include "lorvo_server_gateway/lorvo_backend_bloc.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace lorvo_app {

// The feedback page: a fresh form (category, rating, text) on a new FeedbackBloc every time it
// is built, and the send button, after which `done` runs (the shell goes back), whether the send
// succeeded or not.
class FeedbackPage : public QWidget {
  Q_OBJECT
public:
  FeedbackPage(std::shared_ptr<lorvo_server::LorvoBackendBloc> backend, std::function<void()> done,
               QWidget *parent);

  const std::shared_ptr<FeedbackBloc> &bloc() const { return bloc_; }

private:
  std::shared_ptr<FeedbackBloc> bloc_;
};

} // namespace lorvo_app
