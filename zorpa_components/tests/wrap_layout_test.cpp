// The wrapping row, and the check that finds texts cut by their box (used by the galleries).
#include "zorpa_components/wrap_layout.h"

#include "testing/clipped_text.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include <functional>
#include <memory>
#include <vector>

namespace zorpa_components {
namespace {

// A fixed size policy keeps each label at its size-hint width, which the test compares against
// after layout.
QLabel *fixedLabel(const QString &text) {
  auto *label = new QLabel(text);
  label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return label;
}

// One wrap scenario: how wide the row is, given the three label widths, and the line each label
// should land on.
struct WrapCase {
  const char *name;
  // The row's width from the widths of the three labels.
  std::function<int(int, int, int)> width;
  // The line (0, 1, ...) of each of the three labels.
  std::vector<int> lines;
};

TEST(WrapLayoutTest, ItemsKeepTheirWidthAndWrapToTheNextLine) {
  const QStringList texts{QStringLiteral("Fehler melden"), QStringLiteral("Allgemeines Feedback"),
                          QStringLiteral("Feature-Wunsch")};
  // The spacing is 8, as passed to WrapLayout below. "The third wraps" leaves exactly the width of
  // two labels plus one gap.
  const std::vector<WrapCase> cases{
      {"all on one line", [](int a, int b, int c) { return a + 8 + b + 8 + c; }, {0, 0, 0}},
      {"the third wraps", [](int a, int b, int) { return a + 8 + b; }, {0, 0, 1}},
      // "Feature-Wunsch" is wider than "Fehler melden", so it does not fit beside the second.
      {"a pixel less: the second and the third wrap",
       [](int a, int b, int) { return a + 8 + b - 1; },
       {0, 1, 2}},
      // Narrower than one label: each on a line of its own, cut to the row's width.
      {"narrower than any", [](int a, int, int) { return a / 2; }, {0, 1, 2}},
  };
  for (const WrapCase &c : cases) {
    SCOPED_TRACE(c.name);
    QWidget row;
    // WrapLayout(8, &row) installs the layout on row, which then owns it and the labels.
    auto *layout = new WrapLayout(8, &row);
    std::vector<QLabel *> labels;
    for (const QString &text : texts) {
      labels.push_back(fixedLabel(text));
      layout->addWidget(labels.back());
    }
    const int width = c.width(labels[0]->sizeHint().width(), labels[1]->sizeHint().width(),
                              labels[2]->sizeHint().width());
    // The height comes from heightForWidth, and setGeometry lays out directly, so no show or event
    // loop is needed.
    const int height = layout->heightForWidth(width);
    row.resize(width, height);
    layout->setGeometry(QRect(0, 0, width, height));
    const int lineHeight = labels[0]->sizeHint().height();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      SCOPED_TRACE(texts[static_cast<int>(i)].toStdString());
      EXPECT_EQ(labels[i]->y(), c.lines[i] * (lineHeight + 8));
      // A label keeps its hinted width unless that is wider than the row, as in the narrowest
      // case, where it is cut to the row's width.
      EXPECT_EQ(labels[i]->width(), std::min(labels[i]->sizeHint().width(), width));
      EXPECT_LE(labels[i]->geometry().right(), width - 1);
    }
    // For a last line index of 2 the row is 3 lines high plus two gaps: 3h + 16.
    EXPECT_EQ(height, (c.lines.back() + 1) * lineHeight + c.lines.back() * 8);
  }
}

// One clipping scenario: how the label and its window are built, and whether clippedTexts should
// report it.
struct ClipCase {
  const char *name;
  // Builds a label shown in a window and returns the window.
  std::function<QWidget *(const QString &text)> build;
  bool clipped;
};

TEST(ClippedTextsTest, FindsTextsThatDoNotFitTheirBox) {
  const QString text = QStringLiteral("Allgemeines Feedback");
  const std::vector<ClipCase> cases{
      {"one line at its own size",
       [](const QString &t) {
         auto *window = new QWidget;
         auto *label = new QLabel(t, window);
         label->resize(label->sizeHint());
         return window;
       },
       false},
      {"one line narrower than the text",
       [](const QString &t) {
         auto *window = new QWidget;
         auto *label = new QLabel(t, window);
         label->resize(label->sizeHint().width() / 2, label->sizeHint().height());
         return window;
       },
       true},
      {"one line lower than the text",
       [](const QString &t) {
         auto *window = new QWidget;
         auto *label = new QLabel(t, window);
         label->resize(label->sizeHint().width(), label->fontMetrics().height() / 2);
         return window;
       },
       true},
      {"wrapped into lines that fit",
       [](const QString &t) {
         auto *window = new QWidget;
         auto *label = new QLabel(t, window);
         label->setWordWrap(true);
         // The width of the first word plus 4 lets each word fit on a line of its own when the
         // text wraps.
         const int width =
             label->fontMetrics().horizontalAdvance(QStringLiteral("Allgemeines")) + 4;
         label->resize(width, label->heightForWidth(width));
         return window;
       },
       false},
      {"wrapped, one line too low",
       [](const QString &t) {
         auto *window = new QWidget;
         auto *label = new QLabel(t, window);
         label->setWordWrap(true);
         const int width =
             label->fontMetrics().horizontalAdvance(QStringLiteral("Allgemeines")) + 4;
         // Only one line high although the wrapped text needs two, so the lower line is cut.
         label->resize(width, label->fontMetrics().height());
         return window;
       },
       true},
      {"wrapped, a word wider than the label",
       [](const QString &t) {
         auto *window = new QWidget;
         auto *label = new QLabel(t, window);
         label->setWordWrap(true);
         const int width =
             label->fontMetrics().horizontalAdvance(QStringLiteral("Allgemeines")) / 2;
         label->resize(width, 400);
         return window;
       },
       true},
      {"whole, but sticking out of its parent",
       [](const QString &t) {
         auto *window = new QWidget;
         auto *box = new QWidget(window);
         auto *label = new QLabel(t, box);
         label->resize(label->sizeHint());
         // The label fits its own text, but its parent is 10 pixels narrower, so part of it is cut
         // by the parent.
         box->resize(label->width() - 10, label->height());
         window->resize(400, 100);
         return window;
       },
       true},
      {"hidden, however small",
       [](const QString &t) {
         auto *window = new QWidget;
         auto *label = new QLabel(t, window);
         label->resize(5, 5);
         // A hidden label is not reported, however small its box.
         label->hide();
         return window;
       },
       false},
  };
  for (const ClipCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> window(c.build(text));
    // An empty or narrow window is enlarged to 400 × 400 so that the window itself does not cut
    // the label. The case that sets 400 × 100 is left as it is.
    if (window->size().isEmpty() || window->width() < 400) {
      window->resize(400, 400);
    }
    window->show();
    testing_support::drainEvents();
    const std::vector<std::string> found = testing_support::clippedTexts(window.get());
    // On a mismatch the first clipped text found is printed.
    EXPECT_EQ(!found.empty(), c.clipped) << (found.empty() ? std::string() : found.front());
  }
}

} // namespace
} // namespace zorpa_components
