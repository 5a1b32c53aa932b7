#pragma once

#include "zorpa_components/tappable.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace zorpa_components {

// What the back button of a page header does: call the callback with the view context, or,
// without one, pop the current route of the nearest navigator.
struct PageHeaderBackAction {
  std::function<void(QWidget *context)> callback;
};

// Builds the middle of a header when there is no title text.
using TitleBuilder = std::function<QWidget *(QWidget *context)>;

// The header of a page: back button at the start, the title in the middle (one line, cut with
// an ellipsis), the actions at the end; a bar background and a bottom hairline in 0x4D000000.
class PageHeader : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeight = 44;
  static constexpr quint32 kHairlineColor = 0x4D000000;

  PageHeader(std::optional<QString> title, TitleBuilder titleBuilder,
             std::vector<QWidget *> actions, std::optional<PageHeaderBackAction> backAction,
             QWidget *parent = nullptr);

  // nullptr without a back action.
  Tappable *backButton() const { return backButton_; }
  // The title label, the title builder's view, or nullptr for an empty middle.
  QWidget *middle() const { return middle_; }
  QWidget *actionsRow() const { return actionsRow_; }
  void goBack();

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void place();

  std::optional<PageHeaderBackAction> backAction_;
  Tappable *backButton_ = nullptr;
  QWidget *middle_ = nullptr;
  QWidget *actionsRow_ = nullptr;
};

// An icon button of a page header: padding 4, corner radius 8, press scale, the tooltip above,
// the icon at 24 in white on a dark theme and black on a light one.
class PageHeaderSymbolAction : public SimpleTappable {
  Q_OBJECT
public:
  PageHeaderSymbolAction(char32_t icon, QString tooltip, std::function<void()> onTap,
                         QWidget *parent = nullptr);
};

struct PageContainerOptions {
  std::optional<QString> title;
  TitleBuilder titleBuilder;
  std::vector<QWidget *> actions;
  QWidget *body = nullptr;
  std::optional<PageHeaderBackAction> backAction;
};

// The frame of a page: the header above the body, on the page background of the theme.
class PageContainer : public QWidget {
  Q_OBJECT
public:
  explicit PageContainer(PageContainerOptions options, QWidget *parent = nullptr);
  PageHeader *header() const { return header_; }
  QWidget *body() const { return body_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  PageHeader *header_;
  QWidget *body_;
};

} // namespace zorpa_components
