/*
 * Switches the window's content between the loading, signed-out, signed-in and unusable-database
 * shells as the session core follower reports each new view or failed build. It also warns the
 * user, through toasts that stay, when the session could not be stored or the server ended it. The
 * constructor makes the follower, shows the loading shell, and only then starts listening. Each
 * later view or failure replaces the single shell held in `shell_`, deleting the old one first.
 * The destructor drops the follower before the shells go.
 */
#include "shells/app_loader.h"

#include "shells/authenticated_app.h"
#include "shells/loading_app.h"
#include "shells/login_app.h"
#include "shells/unusable_database_app.h"

#include "lorvo_db/unusable_database.h"

#include "runtime/tasks.h"
#include "zorpa_components/toast.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

namespace lorvo_app {

Q_LOGGING_CATEGORY(lcAppLoader, "lorvo.shells")

AppLoader::AppLoader(std::shared_ptr<AppCore> appCore, std::shared_ptr<ServerCore> serverCore,
                     QWidget *parent, AppLoaderOptions options)
    : QWidget(parent), appCore_(std::move(appCore)), serverCore_(std::move(serverCore)),
      options_(std::move(options)) {
  setObjectName(QStringLiteral("appLoader"));
  // A caller that gives no window utilities gets the desktop ones, so every shell made below
  // shares one non-null instance.
  if (options_.windowUtils == nullptr) {
    options_.windowUtils = std::make_shared<lorvo_native_tools::DesktopWindowUtils>();
  }
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  follower_ = std::make_unique<SessionCoreFollower>(
      appCore_, serverCore_, options_.coreServices,
      [this](const SessionCoreView &view) { show(view); },
      [this](std::exception_ptr error) { buildFailed(error); });
  // Until the follower has a value: the loading shell.
  show(LoadingSessionCore{});
  // Listening starts after the loading shell is up, so a view reported at once replaces the
  // loading shell rather than being replaced by it.
  follower_->listen();
  serverCore_->authBloc->apiController().sessionNotStored().listen(
      this, [this](const std::string &reason) { tellNotRemembered(reason); });
  serverCore_->authBloc->apiController().sessionEnded().listen(
      this, [this](int status) { tellSessionEnded(status); });
}

QString AppLoader::notRememberedTitle() {
  return QStringLiteral("Anmeldung wird nicht gespeichert");
}

QString AppLoader::notRememberedText(const std::string &reason) {
  return QStringLiteral("Der Schlüsselbund hat die Sitzung nicht angenommen (%1). Du bleibst "
                        "angemeldet, bis Lorvo beendet wird; danach musst du dich erneut anmelden.")
      .arg(QString::fromStdString(reason));
}

QString AppLoader::sessionEndedTitle() {
  return QStringLiteral("Anmeldung abgelaufen");
}

QString AppLoader::sessionEndedText(int status) {
  return QStringLiteral("Der Server nimmt deine Sitzung nicht mehr an und hat auch ihre "
                        "Erneuerung abgelehnt (HTTP-Status %1). Bitte melde dich erneut an.")
      .arg(status);
}

void AppLoader::tellNotRemembered(const std::string &reason) {
  // It stays until closed: the shell changes beneath it as the signed-in core is built.
  showLastingWarning(notRememberedTitle(), notRememberedText(reason),
                     QStringLiteral("The sign-in is kept for this run only: ") +
                         QString::fromStdString(reason));
}

void AppLoader::tellSessionEnded(int status) {
  // It stays until closed: the login overview replaces the page the user was on.
  showLastingWarning(sessionEndedTitle(), sessionEndedText(status),
                     QStringLiteral("The server refused the session: HTTP status %1").arg(status));
}

void AppLoader::showLastingWarning(const QString &title, const QString &text,
                                   const QString &logLine) {
  // With no toast root above this widget, the warning goes only to the log, at info level, as the
  // English log line.
  zorpa_components::ToastRoot *toasts = zorpa_components::ToastRoot::of(this);
  if (toasts == nullptr) {
    qCInfo(lcAppLoader).noquote() << logLine;
    return;
  }
  zorpa_components::ToastBuilder::showGlassyToast(*toasts, title, text,
                                                  zorpa_components::ToastType::warning, false);
}

AppLoader::~AppLoader() {
  // The follower first: no build still running may reach the shells.
  follower_.reset();
}

// Rethrows the failure to sort it by type. An unusable database gets its own shell; any other
// error is reported and the current shell stays.
void AppLoader::buildFailed(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const lorvo_db::UnusableDatabaseError &unusable) {
    qCWarning(lcAppLoader).noquote() << unusable.what();
    // Once the file is moved aside, the same session builds its core on a new database.
    replaceShell(new UnusableDatabaseApp(
        unusable, serverCore_->authBloc->loginController(), [this] { follower_->retry(); }, this,
        options_.windowUtils));
    // The database page gets the signed-out size; the resize is started but not awaited.
    runtime::fireAndForget(options_.windowUtils->resize(kSignedOutHeight, kSignedOutWidth),
                           "sizing the window for the database page");
  } catch (...) {
    runtime::reportUncaughtError(std::current_exception(), "building the signed-in core");
  }
}

// A login core gives the signed-out shell, sized for its pages. A signed-in core gives the
// signed-in shell. Anything else gives the loading shell.
void AppLoader::show(const SessionCoreView &view) {
  QWidget *next = nullptr;
  if (const auto *login = std::get_if<std::shared_ptr<LoginCore>>(&view)) {
    next = new LoginApp(*login, this, options_.loginPages, options_.windowUtils);
    runtime::fireAndForget(options_.windowUtils->resize(kSignedOutHeight, kSignedOutWidth),
                           "sizing the window for the signed-out pages");
  } else if (const auto *signedIn = std::get_if<std::shared_ptr<AuthenticatedCore>>(&view)) {
    next = new AuthenticatedApp(*signedIn, this, options_.authenticatedPages, options_.windowUtils);
  } else {
    // A loading view while the loading shell already shows keeps that shell, so two loading views
    // in a row build it once.
    if (qobject_cast<LoadingApp *>(shell_.data()) != nullptr) {
      return;
    }
    next = new LoadingApp(this, options_.windowUtils);
  }
  replaceShell(next);
}

// The old shell is deleted before the new one is added, so the layout holds at most one shell; on
// the first call `shell_` is null and the delete does nothing.
void AppLoader::replaceShell(QWidget *next) {
  delete shell_.data();
  shell_ = next;
  layout()->addWidget(next);
  next->show();
}

} // namespace lorvo_app
