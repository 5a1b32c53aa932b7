// Image files read by their content, whatever their names say.
#include "zorpa_components/asset.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

namespace {

struct ImageFileCase {
  const char *name;
  // The file's bytes.
  std::function<QByteArray()> content;
  // Whether an image comes out.
  bool readable;
};

QByteArray encoded(const char *format) {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

class ImageFile : public ::testing::TestWithParam<ImageFileCase> {};

// Every file is named "picture.png"; what it holds decides how it is read.
TEST_P(ImageFile, IsReadByItsContentAtTheAskedSize) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("picture.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(GetParam().content());
  file.close();

  const QImage image = zorpa_components::readImageFile(path, QSize(40, 20));
  if (!GetParam().readable) {
    EXPECT_TRUE(image.isNull());
    return;
  }
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(40, 20));
  // Red, within what a lossy format changes.
  const QColor middle(image.pixel(20, 10));
  EXPECT_GE(middle.red(), 240);
  EXPECT_LE(middle.green(), 15);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ImageFile,
    ::testing::Values(
        ImageFileCase{"VectorDrawing",
                      [] {
                        return QByteArray(
                            "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                            "width=\"20\" height=\"10\"><rect width=\"20\" height=\"10\" "
                            "fill=\"#ff0000\"/></svg>\n");
                      },
                      true},
        ImageFileCase{"Png", [] { return encoded("PNG"); }, true},
        // Neither the name nor the first bytes say JPEG: every reader is asked.
        ImageFileCase{"JpegUnderAPngName", [] { return encoded("JPEG"); }, true},
        ImageFileCase{"NotAnImage", [] { return QByteArray("plain words, no picture\n"); }, false},
        ImageFileCase{"Empty", [] { return QByteArray(); }, false}),
    [](const ::testing::TestParamInfo<ImageFileCase> &info) { return info.param.name; });

TEST(ImageFile, AMissingFileIsANullImage) {
  EXPECT_TRUE(zorpa_components::readImageFile("/nonexistent/picture.png", QSize(4, 4)).isNull());
}

} // namespace
