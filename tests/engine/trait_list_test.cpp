/*
 * Fills a trait list with small named traits and reads its answers back as lists of names. The
 * helpers share one named base and mix in notification interfaces at different levels, so the same
 * list can be filtered by class or by interface. Order, cached snapshots, removal and lookup are
 * checked on those names. The disposal test instead reads a log that the base helper writes from
 * its dispose call and its destructor.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/traits/notify.h"
#include "sim/traits/trait_list.h"

using kestrum::sim::NotifySpawn;
using kestrum::sim::NotifyTick;
using kestrum::sim::Trait;
using kestrum::sim::TraitList;
namespace sim = kestrum::sim;

namespace {

// Null except in the disposal test, so traits in the other tests log nothing. It points at a local
// vector there and must be null again before that vector goes away.
std::vector<std::string>* gLog = nullptr;

struct Named : Trait {
  explicit Named(std::string n) : name(std::move(n)) {}
  ~Named() override {
    if (gLog) gLog->push_back("destroy " + name);
  }
  void dispose() override {
    if (gLog) gLog->push_back("dispose " + name);
  }
  std::string name;
};

struct Ticking : Named, NotifyTick {
  using Named::Named;
  void onTick(sim::Game&) override {}
};

struct TickingSpawning : Ticking, NotifySpawn {
  using Ticking::Ticking;
  void onSpawn(sim::GameObject&, sim::Game&) override {}
};

struct Plain : Named {
  using Named::Named;
};

template <class X>
std::vector<std::string> names(const sim::TraitSnapshot<X>& traits) {
  std::vector<std::string> out;
  // X may be an interface unrelated to Named, so the cast goes sideways through the whole object.
  // It gives null for a trait not derived from Named, so every trait listed here must derive from
  // it.
  for (X* t : *traits) out.push_back(dynamic_cast<Named*>(t)->name);
  return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(TraitList, FilterByClassOrInterfaceInListOrder) {
  TraitList list;
  list.add(std::make_unique<Plain>("plain"));
  list.add(std::make_unique<TickingSpawning>("both"));
  list.addToFront(std::make_unique<Ticking>("tick"));
  EXPECT_EQ(names(list.filter<Named>()), (Names{"tick", "plain", "both"}));
  // A class matches its subclasses; an interface matches its implementers.
  EXPECT_EQ(names(list.filter<Ticking>()), (Names{"tick", "both"}));
  EXPECT_EQ(names(list.filter<NotifyTick>()), (Names{"tick", "both"}));
  EXPECT_EQ(names(list.filter<NotifySpawn>()), (Names{"both"}));
  EXPECT_TRUE(list.filter<sim::NotifyDestroy>()->empty());
}

TEST(TraitList, FilterIsCachedUntilTheListChanges) {
  TraitList list;
  auto& first = list.add(std::make_unique<Ticking>("a"));
  const auto cached = list.filter<NotifyTick>();
  EXPECT_EQ(list.filter<NotifyTick>(), cached);  // the same snapshot, not recomputed

  // Every change drops the cache; a snapshot already handed out stays as it was.
  list.add(std::make_unique<Ticking>("b"));
  const auto afterAdd = list.filter<NotifyTick>();
  EXPECT_EQ(names(afterAdd), (Names{"a", "b"}));
  EXPECT_EQ(names(cached), (Names{"a"}));

  list.addToFront(std::make_unique<Ticking>("front"));
  EXPECT_EQ(names(list.filter<NotifyTick>()), (Names{"front", "a", "b"}));

  // The returned pointer keeps the trait alive, so the reference `first` can still be passed to
  // the second remove below, which finds nothing and gives null.
  std::unique_ptr<Trait> removed = list.remove(first);
  ASSERT_EQ(removed.get(), &first);  // ownership comes back to the caller
  EXPECT_EQ(names(list.filter<NotifyTick>()), (Names{"front", "b"}));
  EXPECT_EQ(list.remove(first), nullptr);  // no longer in the list

  list.clear();
  EXPECT_TRUE(list.filter<NotifyTick>()->empty());
}

TEST(TraitList, GetFindAndGetAll) {
  TraitList list;
  EXPECT_EQ(list.find<NotifyTick>(), nullptr);
  try {
    list.get<NotifyTick>();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No matching trait found");
  }
  list.add(std::make_unique<Plain>("p"));
  auto& t1 = list.add(std::make_unique<Ticking>("t1"));
  list.add(std::make_unique<Ticking>("t2"));
  // Both Ticking traits match, and find and get each give the earlier one; the Plain trait ahead
  // of them is passed over.
  EXPECT_EQ(list.find<NotifyTick>(), &t1);
  EXPECT_EQ(&list.get<Ticking>(), &t1);
  const auto all = list.getAll();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(dynamic_cast<Named*>(all[2])->name, "t2");
  EXPECT_THROW(list.add(std::unique_ptr<Trait>()), std::invalid_argument);
}

TEST(TraitList, DisposeDisposesEachInOrderThenEmpties) {
  std::vector<std::string> log;
  gLog = &log;
  {
    TraitList list;
    list.add(std::make_unique<Plain>("a"));
    list.add(std::make_unique<Ticking>("b"));
    list.dispose();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.filter<Named>()->empty());
    list.add(std::make_unique<Plain>("c"));
    list.clear();  // clear destroys without disposing
  }
  gLog = nullptr;
  // Disposal is a full pass before the first destruction: "dispose b" precedes "destroy a". The
  // trait "c" has only a destroy entry because clear was its end.
  EXPECT_EQ(log, (Names{"dispose a", "dispose b", "destroy a", "destroy b", "destroy c"}));
}
