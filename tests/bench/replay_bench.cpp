// Replay size: the file of an hour of play (54,000 ticks at 15 a second) in
// which one player gives an order every 2 seconds, each after a changed
// selection, as the recorder writes it (action records, the hash checkpoints
// every 300 ticks, Base64). The figure is a counter; the time is that of
// writing the file.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/turn_game_double.h"
#include "sim/replays/replay_recorder.h"
#include "sim/turns/actions.h"

namespace {

using namespace kestrum::sim;

replays::Replay hourOfOrders() {
  turns::testing::TurnGameDouble game;
  replays::ReplayRecorder recorder(game, {});
  for (std::uint32_t tick = 0; tick < 54000; ++tick) {
    game.tick = tick;
    if (tick % 30 != 0) continue;
    turns::SelectUnitsAction select;
    select.unitIds = {101, 102, 103, 104, 105};
    turns::OrderUnitsAction order;
    order.orderType = turns::OrderType::Move;
    order.targetCell = turns::Cell{static_cast<std::uint16_t>(tick % 200), 40};
    select.player = order.player = 0;
    const turns::Action* issued[] = {&select, &order};
    recorder.recordActions(tick, issued);
  }
  return recorder.finish(54000, 0);
}

void BM_ReplayFileOfAnHourWithAnOrderEveryTwoSeconds(benchmark::State& state) {
  const replays::Replay replay = hourOfOrders();
  std::size_t textBytes = 0;
  for (auto _ : state) {
    const auto text = replays::serializeReplay(replay);
    textBytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["file_bytes"] = static_cast<double>(textBytes);
  state.counters["binary_bytes"] = static_cast<double>(replays::writeReplayBytes(replay).size());
  state.counters["action_records"] = static_cast<double>(replay.actions.size());
  state.counters["checkpoints"] = static_cast<double>(replay.checkpoints.size());
}

BENCHMARK(BM_ReplayFileOfAnHourWithAnOrderEveryTwoSeconds)->Unit(benchmark::kMillisecond);

}  // namespace
