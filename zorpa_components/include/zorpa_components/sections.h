#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <vector>

namespace zorpa_components {

// A section title at 16 points, weight 600.
class SectionHeader : public QLabel {
  Q_OBJECT
public:
  static constexpr int kTextSize = 16;
  explicit SectionHeader(const QString &title, QWidget *parent = nullptr);
};

// The child with 16 of space left and right.
class SectionPadding : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSidePadding = 16;
  explicit SectionPadding(QWidget *child, QWidget *parent = nullptr);
  QWidget *child() const { return child_; }

private:
  QWidget *child_;
};

// A SectionHeader inside a SectionPadding.
class PaddedSectionHeader : public SectionPadding {
  Q_OBJECT
public:
  explicit PaddedSectionHeader(const QString &title, QWidget *parent = nullptr);
  SectionHeader *header() const { return static_cast<SectionHeader *>(child()); }
};

// The title and, filling the rest of the width, the actions aligned to the end.
class SectionHeaderWithActions : public QWidget {
  Q_OBJECT
public:
  SectionHeaderWithActions(const QString &title, std::vector<QWidget *> actions,
                           QWidget *parent = nullptr);
  SectionHeader *header() const { return header_; }
  QWidget *actions() const { return actions_; }

private:
  SectionHeader *header_;
  QWidget *actions_;
};

} // namespace zorpa_components
