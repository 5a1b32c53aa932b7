/*
 * Builds a page: a fixed-height header bar above a body widget that takes the remaining height.
 * PageHeader places its parts by hand on each resize: an optional back button at the left, a row
 * of action widgets at the right, and a middle title between them. The title is either an eliding
 * label or a widget from titleBuilder, centred by reserving the wider side's width on both sides.
 * The back button runs the back action's callback if there is one, and otherwise pops the nearest
 * Navigator. PageHeaderSymbolAction is an icon button preset for the action row, and the header
 * and container paint their background colours for the current brightness.
 */
#include "zorpa_components/page_container.h"

#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/navigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zorpa_components {

namespace {
// A label that shows its text on one line, cut with an ellipsis when too narrow.
class ElidedLabel : public QLabel {
public:
  explicit ElidedLabel(const QString &text) : QLabel(text), full_(text) {
    setObjectName(QStringLiteral("pageHeaderTitle"));
    // An Ignored horizontal policy lets the layout make the label narrower than its text;
    // resizeEvent then elides it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  QString fullText() const { return full_; }

protected:
  void resizeEvent(QResizeEvent *event) override {
    QLabel::resizeEvent(event);
    // Elision always starts from the full text, so widening the label restores characters that
    // were cut.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

private:
  QString full_;
};
} // namespace

PageHeader::PageHeader(std::optional<QString> title, TitleBuilder titleBuilder,
                       std::vector<QWidget *> actions,
                       std::optional<PageHeaderBackAction> backAction, QWidget *parent)
    : QWidget(parent), backAction_(std::move(backAction)) {
  setObjectName(QStringLiteral("pageHeader"));
  setFixedHeight(kHeight);
  if (backAction_) {
    TappableOptions options;
    options.padding = QMargins(4, 4, 4, 4);
    options.cornerRadius = CornerRadii::all(8);
    options.pressScale = true;
    options.onTap = [this] { goBack(); };
    backButton_ = new SimpleTappable(std::move(options), new Icon(icons::chevronLeft, 24), this);
    backButton_->setObjectName(QStringLiteral("pageHeaderBack"));
  }
  if (title) {
    auto *label = new ElidedLabel(*title);
    QFont titleFont = label->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    label->setFont(titleFont);
    label->setAlignment(Qt::AlignCenter);
    middle_ = label;
  } else if (titleBuilder) {
    middle_ = titleBuilder(this);
  }
  if (middle_ != nullptr) {
    // The builder's widget is moved into the header; a null result leaves the middle empty.
    middle_->setParent(this);
  }
  actionsRow_ = new QWidget(this);
  actionsRow_->setObjectName(QStringLiteral("pageHeaderActions"));
  auto *row = new QHBoxLayout(actionsRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  for (QWidget *action : actions) {
    // Adding each action to the row's layout moves it into actionsRow_.
    row->addWidget(action);
  }
}

void PageHeader::goBack() {
  // A callback replaces the default pop entirely.
  if (backAction_ && backAction_->callback) {
    backAction_->callback(this);
    return;
  }
  // With no Navigator above the header, the back button does nothing.
  if (Navigator *navigator = Navigator::of(this)) {
    navigator->pop();
  }
}

QSize PageHeader::sizeHint() const {
  return {320, kHeight};
}

void PageHeader::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place();
}

void PageHeader::place() {
  constexpr int side = 8;
  int start = side;
  if (backButton_ != nullptr) {
    const QSize hint = backButton_->sizeHint();
    backButton_->setGeometry(side, (height() - hint.height()) / 2, hint.width(), hint.height());
    // The title's reserved space starts right after the back button.
    start = side + hint.width();
  }
  const QSize actionsHint = actionsRow_->sizeHint();
  const int actionsWidth = actionsHint.width();
  actionsRow_->setGeometry(width() - side - actionsWidth, (height() - actionsHint.height()) / 2,
                           actionsWidth, actionsHint.height());
  if (middle_ != nullptr) {
    // The middle stays centred on the bar, as wide as the wider of the two sides allows.
    const int reserved = std::max(start, actionsWidth + side) + 4;
    // On a header too narrow for both sides, the middle shrinks to zero width.
    const int width = std::max(0, this->width() - 2 * reserved);
    middle_->setGeometry(reserved, 0, width, height());
  }
}

void PageHeader::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  // Light brightness uses the light theme set; any other value uses the dark one.
  const ThemeSet themes = ComponentsContextExtension::brightness(this) == Brightness::light
                              ? ThemeSet::forBrightness(Brightness::light)
                              : ThemeSet::forBrightness(Brightness::dark);
  painter.fillRect(rect(), themes.cupertino->barBackgroundColor);
  // A hairline: one physical pixel.
  const double hairline = 1.0 / devicePixelRatioF();
  painter.fillRect(QRectF(0, height() - hairline, width(), hairline), colors::argb(kHairlineColor));
}

PageHeaderSymbolAction::PageHeaderSymbolAction(char32_t icon, QString tooltip,
                                               std::function<void()> onTap, QWidget *parent)
    : SimpleTappable(
          [&] {
            // The options are built in a lambda because the base class takes them in the
            // initializer list; tooltip and onTap are moved out of the parameters.
            TappableOptions options;
            options.tooltipText = std::move(tooltip);
            options.padding = QMargins(4, 4, 4, 4);
            options.cornerRadius = CornerRadii::all(8);
            options.pressScale = true;
            options.onTap = std::move(onTap);
            return options;
          }(),
          new Icon(icon, 24), parent) {
  setObjectName(QStringLiteral("pageHeaderSymbolAction"));
}

PageContainer::PageContainer(PageContainerOptions options, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pageContainer"));
  // The header is created without a parent; adding it to the layout moves it into the container.
  header_ = new PageHeader(std::move(options.title), std::move(options.titleBuilder),
                           std::move(options.actions), std::move(options.backAction));
  // Without a body, an empty widget fills the space below the header.
  body_ = options.body != nullptr ? options.body : new QWidget;
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(header_);
  // A stretch factor of 1 gives all the extra height to the body, while the header keeps its fixed
  // height.
  layout->addWidget(body_, 1);
}

void PageContainer::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const Brightness brightness = ComponentsContextExtension::brightness(this);
  painter.fillRect(rect(), ThemeSet::forBrightness(brightness).cupertino->scaffoldBackgroundColor);
}

} // namespace zorpa_components
