#pragma once
// The unit order tick over 2,000 vehicles made by the object factory from the
// generated rules: either idle (no orders, no tasks) or each running a task
// tree three levels deep (a wait holding a wait holding a wait, all blocking,
// long enough never to end during a run). Shared by the Google Benchmark
// program and the native / WebAssembly timing program.
#include <memory>
#include <vector>

#include "data/ini/ini_file.h"
#include "data/rules/rules.h"
#include "gamegen/writers/rules_writer.h"
#include "sim/game/boxed_var.h"
#include "sim/objects/object_art.h"
#include "sim/objects/object_factory.h"
#include "sim/objects/orders/order_trait_attachers.h"
#include "sim/objects/tasks/wait_ticks_task.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"

namespace kestrum::bench {

class UnitOrderWorkload {
 public:
  static constexpr int kUnits = 2000;

  explicit UnitOrderWorkload(bool taskTrees) {
    sim::registerOrderTraitAttachers(factory_);
    for (int i = 0; i < kUnits; ++i) {
      units_.push_back(factory_.create(data::ObjectType::Vehicle, "KTANK"));
      units_.back()->isSpawned = true;
      auto& orders = units_.back()->traits.get<sim::UnitOrderTrait>();
      if (taskTrees) {
        auto root = std::make_unique<sim::WaitTicksTask>(1e12);
        auto middle = std::make_unique<sim::WaitTicksTask>(1e12);
        middle->addChild(std::make_unique<sim::WaitTicksTask>(1e12));
        root->addChild(std::move(middle));
        orders.addTask(std::move(root));
      }
      traits_.push_back(&orders);
    }
  }

  // One unit order tick of every unit.
  void tick() {
    for (sim::UnitOrderTrait* orders : traits_) orders->tick();
  }

 private:
  std::unique_ptr<data::Rules> rules_ =
      std::make_unique<data::Rules>(data::IniFile::fromText(gamegen::generatedRulesIni(false)));
  data::IniFile artIni_ = data::IniFile::fromText(gamegen::generatedArtIni());
  sim::ObjectArtCollection art_{*rules_, artIni_};
  sim::BoxedVar<double> nextObjectId_{1};
  sim::ObjectFactory factory_{*rules_, art_, nextObjectId_};
  std::vector<std::unique_ptr<sim::GameObject>> units_;
  std::vector<sim::UnitOrderTrait*> traits_;
};

}  // namespace kestrum::bench
