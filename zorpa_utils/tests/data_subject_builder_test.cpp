/*
 * Tests the builders that turn the values of one or two DataSubjects into a shown child widget.
 * They cover when the first build happens, how often rebuilds follow, how the build context finds
 * providers, and what happens when the builder, the subject or the build function fails or goes
 * away. drainEvents delivers queued subject updates. processDeferredDeletes runs the deleteLater
 * calls made for replaced views.
 */
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/combined_data_subject_builder.h"
#include "zorpa_utils/data_subject_builder.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace zorpa_utils;
using testing_support::drainEvents;

namespace {

QString shownText(const detail::RebuildingWidget &builder) {
  auto *label = qobject_cast<QLabel *>(builder.builtChild());
  return label ? label->text() : QString("<none>");
}

void processDeferredDeletes() {
  // Delivers only DeferredDelete events, so views removed with deleteLater are really destroyed
  // before the checks that follow.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DataSubjectBuilderTest, BuildsFromTheCurrentValueAndRebuildsOnEveryLaterOne) {
  QWidget root;
  DataSubject<int> subject(1);
  // The builder is created after this add, so it starts from the current value 2, not from 1.
  subject.add(2);
  auto *builder = new DataSubjectBuilder<int>(
      subject, [](QWidget *, const int &v) { return new QLabel(QString::number(v)); }, &root);
  EXPECT_EQ(shownText(*builder), "2");
  EXPECT_EQ(builder->buildCount(), 1);
  drainEvents();
  EXPECT_EQ(builder->buildCount(), 1) << "the replayed current value must not rebuild";

  QPointer<QWidget> first = builder->builtChild();
  subject.add(3);
  subject.add(4);
  // Both 3 and 4 are delivered, giving build counts 2 and 3, and only the last one is shown.
  drainEvents();
  processDeferredDeletes();
  EXPECT_EQ(shownText(*builder), "4");
  EXPECT_EQ(builder->buildCount(), 3);
  EXPECT_TRUE(first.isNull()) << "replaced views are deleted";
}

TEST(DataSubjectBuilderTest, WithoutParentBuildsOnceItIsPlacedInATree) {
  DataSubject<std::string> subject("a");
  auto builder = std::make_unique<DataSubjectBuilder<std::string>>(
      subject,
      [](QWidget *, const std::string &v) { return new QLabel(QString::fromStdString(v)); });
  // With no parent there is no build, even after a later value arrives.
  EXPECT_EQ(builder->buildCount(), 0);
  subject.add("b");
  drainEvents();
  EXPECT_EQ(builder->buildCount(), 0);
  QWidget root;
  // Setting the parent raises ParentChange, which runs the first build at once with the latest
  // value, "b".
  builder->setParent(&root);
  EXPECT_EQ(builder->buildCount(), 1);
  EXPECT_EQ(shownText(*builder), "b");
  builder.release(); // owned by root now
}

class NameBloc : public BlocBase {
public:
  ZORPA_BLOC(NameBloc)
  std::string name = "provided";
};

TEST(DataSubjectBuilderTest, BuilderContextFindsProvidersAbove) {
  auto bloc = std::make_shared<NameBloc>();
  DataSubject<int> subject(0);
  auto *builder = new DataSubjectBuilder<int>(subject, [](QWidget *context, const int &v) {
    return new QLabel(QString::fromStdString(NameBloc::of(context).name) + QString::number(v));
  });
  // The builder becomes the provider's child, which gives it a parent and triggers its first
  // build, so context already sees the provider.
  BlocProvider provider(BlocDefiner<NameBloc>(bloc), builder);
  EXPECT_EQ(shownText(*builder), "provided0");
  subject.add(1);
  drainEvents();
  EXPECT_EQ(shownText(*builder), "provided1");
}

TEST(DataSubjectBuilderTest, DroppedBuilderNeverBuildsAgain) {
  DataSubject<int> subject(0);
  int builds = 0;
  {
    QWidget root;
    new DataSubjectBuilder<int>(
        subject,
        [&](QWidget *, const int &) {
          ++builds;
          return nullptr;
        },
        &root);
    subject.add(1); // queued for the builder, which is gone before delivery
  }
  drainEvents();
  // Only the build made at construction ran; the queued value went nowhere, and the builder's
  // listener was removed.
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(subject.listenerCount(), 0u);
}

TEST(DataSubjectBuilderTest, SubjectDyingFirstLeavesTheLastView) {
  QWidget root;
  auto subject = std::make_unique<DataSubject<int>>(5);
  auto *builder = new DataSubjectBuilder<int>(
      *subject, [](QWidget *, const int &v) { return new QLabel(QString::number(v)); }, &root);
  subject->add(6);
  // Destroying the subject before delivery drops value 6, so the view built from 5 stays.
  subject.reset();
  drainEvents();
  EXPECT_EQ(shownText(*builder), "5");
}

TEST(DataSubjectBuilderTest, BuilderFailureOnAValueGoesToTheHandler) {
  std::vector<std::string> errors;
  runtime::ScopedUncaughtErrorHandler handler(
      [&](std::exception_ptr e, const std::string &) { errors.push_back(runtime::describeError(e)); });
  QWidget root;
  DataSubject<int> subject(0);
  auto *builder = new DataSubjectBuilder<int>(
      subject,
      [](QWidget *context, const int &v) -> QWidget * {
        if (v == 1) {
          // For value 1 this throws BlocProviderNotFound out of the build function.
          NameBloc::of(context); // no provider here
        }
        return new QLabel(QString::number(v));
      },
      &root);
  subject.add(1);
  subject.add(2);
  drainEvents();
  // The failure for 1 is reported to the handler exactly once, and the next value still builds.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("BlocProvider<NameBloc>"), std::string::npos);
  EXPECT_EQ(shownText(*builder), "2");
}

TEST(CombinedDataSubjectBuilderTest, BuildsFromTheLatestPairOfBothSubjects) {
  QWidget root;
  DataSubject<int> numbers(1);
  DataSubject<std::optional<std::string>> names(std::nullopt);
  auto *builder = new CombinedDataSubjectBuilder<int, std::optional<std::string>>(
      numbers, names,
      [](QWidget *, const int &n, const std::optional<std::string> &name) {
        return new QLabel(QString::number(n) + ":" + QString::fromStdString(name.value_or("-")));
      },
      &root);
  EXPECT_EQ(shownText(*builder), "1:-");
  names.add("x");
  drainEvents();
  EXPECT_EQ(shownText(*builder), "1:x");
  numbers.add(2);
  numbers.add(3);
  names.add("y");
  drainEvents();
  EXPECT_EQ(shownText(*builder), "3:y");
  // Five builds in all: the initial "1:-", then one for each value delivered from either subject,
  // namely x, 2, 3 and y.
  EXPECT_EQ(builder->buildCount(), 5);
}

TEST(CombinedDataSubjectBuilderTest, ShowsAnEmptyBoxBeforeItsFirstBuild) {
  DataSubject<int> a(1);
  DataSubject<int> b(2);
  // With no parent, nothing is built yet.
  CombinedDataSubjectBuilder<int, int> builder(
      a, b, [](QWidget *, const int &, const int &) { return new QLabel("built"); });
  EXPECT_EQ(builder.builtChild(), nullptr);
  // An empty box reports a zero size hint.
  EXPECT_EQ(builder.sizeHint(), QSize(0, 0));
}

} // namespace
