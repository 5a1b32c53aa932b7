#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace lorvo_app {

// A titled card of settings: the title as a section header above one card holding the tiles in
// a column; at most 800 wide, aligned to the start.
class SettingsSection : public QWidget {
  Q_OBJECT
public:
  SettingsSection(QString title, std::vector<QWidget *> tiles, QWidget *parent = nullptr);
  QString title() const { return title_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QString title_;
  QWidget *card_;
};

} // namespace lorvo_app
