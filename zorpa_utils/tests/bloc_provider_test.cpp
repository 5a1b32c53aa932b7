/*
 * Tests that BlocProvider lookups search only true ancestors and match the declared type exactly.
 * They also check that a failed lookup gives a fixed message and that a provider keeps both its
 * instance and its child alive. Further tests check that MultiBlocProvider nests its providers in
 * definer order, so inner ones shadow outer ones. Three small blocs serve as types: a base bloc, a
 * subclass of it, and an unrelated one.
 */
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/multi_bloc_provider.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace zorpa_utils;

namespace {

class CounterBloc : public BlocBase {
public:
  ZORPA_BLOC(CounterBloc)
  explicit CounterBloc(int id = 0) : id(id) {}
  int id;
};

class SpecialCounterBloc : public CounterBloc {
public:
  ZORPA_BLOC(SpecialCounterBloc)
  using CounterBloc::CounterBloc;
};

class OtherBloc : public BlocBase {
public:
  ZORPA_BLOC(OtherBloc)
};

// Mirrors messageFor word for word, so any change to that text fails the missing-provider test.
std::string expectedMessage(const std::string &name) {
  return "A BlocProvider ancestor with Type BlocProvider<" + name +
         "> should be given in the widget tree.\n"
         "If this is not true this propably means that BlocProvider.of<" +
         name +
         ">(context)\n"
         "was called while no BlocProvider with Type of " +
         name +
         " was created in an \n"
         "ancestor widget.";
}

TEST(BlocProviderTest, FindsTheProvidedInstanceFromAnyDescendant) {
  auto bloc = std::make_shared<CounterBloc>(7);
  auto *leaf = new QWidget;
  auto *middle = new QWidget;
  leaf->setParent(middle);
  // The provider takes middle as its child, so leaf, one level further down, still finds the bloc
  // two parents up.
  BlocProvider provider(BlocDefiner<CounterBloc>(bloc), middle);
  EXPECT_EQ(&CounterBloc::of(leaf), bloc.get());
  EXPECT_EQ(&BlocProvider::of<CounterBloc>(middle), bloc.get());
}

TEST(BlocProviderTest, MatchesTheDeclaredTypeExactly) {
  auto special = std::make_shared<SpecialCounterBloc>(1);
  auto *leaf = new QWidget;
  BlocProvider derivedProvider(BlocDefiner<SpecialCounterBloc>(special), leaf);
  EXPECT_EQ(&SpecialCounterBloc::of(leaf), special.get());
  // It is the same object, but lookups by CounterBloc or BlocBase fail because the provider was
  // declared for SpecialCounterBloc.
  EXPECT_THROW(CounterBloc::of(leaf), BlocProviderNotFound);
  EXPECT_THROW(BlocProvider::of<BlocBase>(leaf), BlocProviderNotFound);

  // Provided under the base type, the same instance is found by the base type only.
  auto *other = new QWidget;
  // The same instance is declared here under the base type, which reverses which lookups succeed.
  BlocProvider baseProvider(BlocDefiner<CounterBloc>(special), other);
  EXPECT_EQ(&CounterBloc::of(other), special.get());
  EXPECT_THROW(SpecialCounterBloc::of(other), BlocProviderNotFound);
}

TEST(BlocProviderTest, ContextItselfIsNotItsOwnAncestor) {
  // Built with no child, so it serves only as a lookup context.
  BlocProvider provider{BlocDefiner<CounterBloc>(std::make_shared<CounterBloc>())};
  // The search starts at the parent, so the provider cannot find itself through either of or
  // maybeOf.
  EXPECT_THROW(CounterBloc::of(&provider), BlocProviderNotFound);
  EXPECT_EQ(BlocProvider::maybeOf<CounterBloc>(&provider), nullptr);
}

TEST(BlocProviderTest, MissingProviderThrowsTheReadableMessage) {
  QWidget lonely;
  struct Case {
    std::function<void()> lookup;
    std::string name;
  };
  const std::vector<Case> cases = {
      {[&] { CounterBloc::of(&lonely); }, "CounterBloc"},
      {[&] { OtherBloc::of(&lonely); }, "OtherBloc"},
      {[&] { BlocProvider::of(&lonely); }, "BlocBase"},
  };
  for (const auto &c : cases) {
    try {
      c.lookup();
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const BlocProviderNotFound &error) {
      EXPECT_EQ(std::string(error.what()), expectedMessage(c.name));
    }
  }
}

TEST(BlocProviderTest, UpdateShouldNotifyExactlyWhenTheInstanceChanges) {
  auto first = std::make_shared<CounterBloc>(1);
  auto second = std::make_shared<CounterBloc>(1);
  BlocProvider a{BlocDefiner<CounterBloc>(first)};
  BlocProvider sameInstance{BlocDefiner<CounterBloc>(first)};
  BlocProvider otherInstance{BlocDefiner<CounterBloc>(second)};
  // first against first gives false; second has the same id but is a different object, so the
  // result is true.
  EXPECT_FALSE(sameInstance.updateShouldNotify(a));
  EXPECT_TRUE(otherInstance.updateShouldNotify(a));
}

TEST(BlocProviderTest, ProviderKeepsItsComponentAliveAndOwnsItsChild) {
  std::weak_ptr<CounterBloc> weak;
  QPointer<QWidget> child = new QWidget;
  {
    auto bloc = std::make_shared<CounterBloc>(3);
    weak = bloc;
    // The provider owns child and holds a shared reference to the bloc; once the local reference
    // is reset, the provider's reference is the only one left.
    auto provider = std::make_unique<BlocProvider>(BlocDefiner<CounterBloc>(bloc), child.data());
    bloc.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(CounterBloc::of(child).id, 3);
  }
  // Leaving the scope destroys the provider, which releases the bloc and deletes child, so the
  // QPointer becomes null.
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(child.isNull());
}

TEST(MultiBlocProviderTest, FirstDefinerIsOutermostAndAllAreFound) {
  auto counter = std::make_shared<CounterBloc>(1);
  auto other = std::make_shared<OtherBloc>();
  auto *child = new QLabel("content");
  MultiBlocProvider multi({BlocDefiner<CounterBloc>(counter), BlocDefiner<OtherBloc>(other)},
                          child);
  // Two definers give two providers, listed outermost first because the constructor reverses its
  // build order.
  ASSERT_EQ(multi.providers().size(), 2u);
  EXPECT_EQ(multi.providers()[0]->declaredTypeName(), "CounterBloc");
  EXPECT_EQ(multi.providers()[1]->declaredTypeName(), "OtherBloc");
  // The expected chain is multi, then the CounterBloc provider, then the OtherBloc provider, then
  // child.
  EXPECT_EQ(multi.providers()[0]->parentWidget(), &multi);
  EXPECT_EQ(multi.providers()[1]->parentWidget(), multi.providers()[0]);
  EXPECT_EQ(child->parentWidget(), multi.providers()[1]);
  EXPECT_EQ(&CounterBloc::of(child), counter.get());
  EXPECT_EQ(&OtherBloc::of(child), other.get());
}

TEST(MultiBlocProviderTest, InnerOfTwoSameTypeDefinersWins) {
  auto outer = std::make_shared<CounterBloc>(1);
  auto inner = std::make_shared<CounterBloc>(2);
  auto *child = new QWidget;
  MultiBlocProvider multi({BlocDefiner<CounterBloc>(outer), BlocDefiner<CounterBloc>(inner)},
                          child);
  // The provider nearest to the child comes from the second definer, so id 2 is found.
  EXPECT_EQ(CounterBloc::of(child).id, 2);
  // From between the two, the outer one is the nearest.
  EXPECT_EQ(CounterBloc::of(multi.providers()[1]).id, 1);
}

TEST(MultiBlocProviderTest, NestedMultiProvidersShadowOuterOnes) {
  auto appLevel = std::make_shared<CounterBloc>(1);
  auto pageLevel = std::make_shared<CounterBloc>(2);
  auto other = std::make_shared<OtherBloc>();
  auto *leaf = new QWidget;
  auto *innerMulti = new MultiBlocProvider({BlocDefiner<CounterBloc>(pageLevel)}, leaf);
  MultiBlocProvider outerMulti({BlocDefiner<CounterBloc>(appLevel), BlocDefiner<OtherBloc>(other)},
                               innerMulti);
  // The inner multi provider is nearer to leaf than the outer CounterBloc provider, so id 2 wins,
  // while OtherBloc is defined only outside and is still found.
  EXPECT_EQ(CounterBloc::of(leaf).id, 2);
  EXPECT_EQ(&OtherBloc::of(leaf), other.get());
}

} // namespace
