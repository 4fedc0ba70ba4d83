#pragma once
// The unit order tick workload: 2,000 infantry of the generated roster, each
// with its UnitOrderTrait, either idle or running a three-level tree of wait
// tasks (a task with one child with one child, none of which ends during the
// measurement). No Game: the unit order tick reads nothing but its unit.
#include <memory>
#include <vector>

#include "data/ini/ini_file.h"
#include "data/rules/rules.h"
#include "data/rules/techno_rules.h"
#include "gamegen/writers/rules_writer.h"
#include "sim/map/tile.h"
#include "sim/objects/tasks/wait_ticks_task.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"

namespace kestrum::bench {

struct UnitOrderWorkload {
  static constexpr int kUnits = 2000;

  explicit UnitOrderWorkload(bool withTaskTrees) : rules(data::IniFile::fromText(gamegen::generatedRulesIni(true))) {
    const auto& rifle = static_cast<const data::TechnoRules&>(rules.getObject("KRIFLE", data::ObjectType::Infantry));
    units.reserve(kUnits);
    for (int i = 0; i < kUnits; ++i) {
      auto unit = std::make_unique<sim::Infantry>(i + 1, "KRIFLE", rifle, art);
      auto& orders = unit->addTraitToFront(std::make_unique<sim::UnitOrderTrait>(*unit));
      unit->isSpawned = true;
      unit->position.tile = &tile;
      if (withTaskTrees) {
        // Far more ticks than any run measures, so the trees never finish.
        auto root = std::make_unique<sim::WaitTicksTask>(1e12);
        auto middle = std::make_unique<sim::WaitTicksTask>(1e12);
        middle->addChild(std::make_unique<sim::WaitTicksTask>(1e12));
        root->addChild(std::move(middle));
        orders.addTask(std::move(root));
      }
      traits.push_back(&orders);
      units.push_back(std::move(unit));
    }
    tick();  // start the trees: the measured ticks are steady ones
  }

  void tick() {
    for (sim::UnitOrderTrait* t : traits) t->tick();
  }

  data::Rules rules;
  sim::ObjectArt art;
  sim::Tile tile;
  std::vector<std::unique_ptr<sim::Infantry>> units;
  std::vector<sim::UnitOrderTrait*> traits;
};

}  // namespace kestrum::bench
