#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace lorvo_app {

// One value of a select tile: its label (the tile's trailing text and the row's title) and its
// description (the row's subtitle).
struct SelectChoice {
  QString name;
  QString label;
  QString description;
};

// A settings row that shows the label of the current value and a chevron; a tap opens a select
// modal over all values in their declared order, with the current one marked by a green check
// and disabled. A pick calls `onPicked` with its index; a close without a pick does nothing.
class SelectTile : public QWidget {
  Q_OBJECT
public:
  struct Options {
    QString title;
    QString modalTitle;
    std::vector<SelectChoice> choices;
    std::optional<std::size_t> current;
    std::function<void(std::size_t)> onPicked;
    // The trailing text centred and at most 100 wide.
    bool narrowTrailing = false;
  };

  explicit SelectTile(Options options, QWidget *parent = nullptr);

  // The row of a select modal: title, grey subtitle, and for the current value a green check
  // with the row disabled. Used by every select modal of the settings.
  static QWidget *choiceRow(const QString &objectName, const QString &title,
                            std::optional<QString> subtitle, bool isCurrent,
                            std::function<void()> onTap);

private:
  Options options_;
};

} // namespace lorvo_app
