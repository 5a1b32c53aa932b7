#pragma once

#include <QLayout>
#include <QList>

namespace zorpa_components {

// A row that wraps: items stand side by side at their preferred width, `spacing` apart, and an
// item that does not fit on the line any more starts the next line, `spacing` below. An item
// wider than the whole row gets a line of its own, as wide as the row. Each line's items are
// centred vertically on it.
class WrapLayout : public QLayout {
  Q_OBJECT
public:
  explicit WrapLayout(int spacing, QWidget *parent = nullptr);
  ~WrapLayout() override;

  void addItem(QLayoutItem *item) override;
  int count() const override;
  QLayoutItem *itemAt(int index) const override;
  QLayoutItem *takeAt(int index) override;
  int spacing() const override;

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect &rect) override;

private:
  // Lays the items out in `rect` (placing them only when `place`); returns the height used.
  int arrange(const QRect &rect, bool place) const;

  QList<QLayoutItem *> items_;
  int spacing_;
};

} // namespace zorpa_components
