#pragma once

#include <QImage>
#include <QWidget>

namespace lorvo_app {

// The product logo in a circle of the given radius.
class AppLogo : public QWidget {
  Q_OBJECT
public:
  explicit AppLogo(double radius, QWidget *parent = nullptr);

  double radius() const { return radius_; }
  // The logo drawn at the avatar's size (null when the bundle lacks it).
  const QImage &image() const { return image_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  double radius_;
  QImage image_;
};

} // namespace lorvo_app
