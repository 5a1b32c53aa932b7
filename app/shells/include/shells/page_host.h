#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace lorvo_app {

// Makes a page below `parent`; an empty factory stands for a page that this build does not have.
using PageFactory = std::function<QWidget *(QWidget *parent)>;

// The home view of a shell's kit root: shows one page at a time and replaces it with a new page
// object on each showPage. The root makes its home view before the view is placed below the
// providers, so `attach` runs once, as soon as the view has been placed, to start following the
// navigation component. Transparent: the shell's background shows through.
class PageHost : public QWidget {
  Q_OBJECT
public:
  using Attach = std::function<void(PageHost &host)>;

  explicit PageHost(Attach attach, QWidget *parent = nullptr);

  // Deletes the shown page and shows what `factory` makes (nothing for an empty factory).
  void showPage(const PageFactory &factory);
  QWidget *page() const { return page_; }
  int pagesShown() const { return pagesShown_; }

protected:
  bool event(QEvent *event) override;

private:
  void attachWhenPlaced();

  Attach attach_;
  QPointer<QWidget> page_;
  int pagesShown_ = 0;
};

} // namespace lorvo_app
