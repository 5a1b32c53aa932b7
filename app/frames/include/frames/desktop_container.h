#pragma once

#include "frames/desktop_header.h"

#include "zorpa_components/page_container.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace lorvo_app {

struct DesktopContainerOptions {
  QString title;
  // Shown at the end of the page header.
  std::vector<QWidget *> actions;
  std::optional<zorpa_components::PageHeaderBackAction> backAction;
  std::function<void()> settingsAction;
  std::function<void()> homeAction;
  QWidget *body = nullptr;
};

// A page frame: the header strip (no middle row; the given settings and home actions) above the
// kit's page container with the title, the actions, the back action and the body.
class DesktopContainer : public QWidget {
  Q_OBJECT
public:
  explicit DesktopContainer(DesktopContainerOptions options, QWidget *parent = nullptr);

  DesktopHeader *header() const { return header_; }
  zorpa_components::PageContainer *page() const { return page_; }

private:
  DesktopHeader *header_ = nullptr;
  zorpa_components::PageContainer *page_ = nullptr;
};

// The strip a header stands on in the frames (see DesktopHeader::stripColor); it shows and owns
// one header and is exactly as high.
class DesktopHeaderStrip : public QWidget {
  Q_OBJECT
public:
  explicit DesktopHeaderStrip(QWidget *parent = nullptr);
  // Shows `header` (a DesktopHeader or a view built around one).
  void setHeader(QWidget *header);
  QWidget *header() const { return header_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QWidget *header_ = nullptr;
};

} // namespace lorvo_app
