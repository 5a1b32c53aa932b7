#pragma once

#include <QCoroTask>
#include <QWidget>

namespace lorvo_app {

// The pages of the bundled documents, opened from the settings' information section and from
// the sign-up form. Each opener pushes its page on the root navigator above `context` and
// completes when the page is closed by its back control.
QCoro::Task<> openToSPage(QWidget *context);
QCoro::Task<> openPrivacyPolicyPage(QWidget *context);
QCoro::Task<> openImprintPage(QWidget *context);
QCoro::Task<> openAboutPage(QWidget *context);

} // namespace lorvo_app
