#pragma once
// The Game's world-level services that belong to parts of the simulation
// still to be built: the bots, the triggers and teams of maps and campaigns,
// and the services behind the Ares extension features. Each is here with the
// shape the Game calls (its step of the tick, its hash, dispose), so that the
// tick runs every step in its place and the world hash takes in every part in
// its order. Until its part is built a service holds no state: its step does
// nothing and its hash is 0. A built service replaces its stub here and keeps
// these calls.
#include <cstdint>

namespace kestrum::sim {

class Game;
class Player;

class WorldServiceStub {
 public:
  std::uint32_t getHash() const { return 0; }
  void dispose() {}
};

// Bots: queued bot actions, then each AI combatant thinks (tick step 1).
class BotManager : public WorldServiceStub {
 public:
  void init(Game&) {}
  void update(Game&) {}
};

// Map triggers, tags and the mission's variables (tick step 9).
class TriggerManager : public WorldServiceStub {
 public:
  void init(Game&) {}
  void update(Game&) {}
  // A trigger action may hold back a victory until later ("allow win").
  bool hasAllowWinHold(const Player&) const { return false; }
  void setGlobalVariable(int, bool) {}
};

class TeamRuntime : public WorldServiceStub {};

// Damage dealt by animations (tick step 4).
class AresAnimationDamageRuntime : public WorldServiceStub {
 public:
  void update(Game&) {}
};
class AresParticleRuntime : public WorldServiceStub {};
// Particle systems that deal damage (tick step 9).
class AresParticleDamageRuntime : public WorldServiceStub {
 public:
  void update(Game&) {}
};
class AresLaserFenceRuntime : public WorldServiceStub {};
// Infantry made by other infantry's deaths (tick step 4; may take over a death).
class AresMakeInfantryRuntime : public WorldServiceStub {
 public:
  void update(Game&) {}
};
class AresSecretLabService : public WorldServiceStub {};

}  // namespace kestrum::sim
