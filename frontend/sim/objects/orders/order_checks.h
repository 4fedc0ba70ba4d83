#pragma once
// The questions about units and targets that several orders share. Each reads
// only the objects' records and rules, never the world around them.
#include "sim/objects/game_object.h"

namespace kestrum::sim {

class Building;
class Infantry;
class Player;
class Techno;

const Techno* asTechno(const GameObject* object);
Techno* asTechno(GameObject* object);

// Infantry in the Deployed or Cheer stance cannot move.
bool isMovementDisabled(const Techno& techno);
// Infantry in the Paradrop or Cheer stance cannot attack.
bool isAttackDisabled(const Techno& techno);

// A unit's attack trait exists exactly when its rules name a primary or a
// secondary weapon.
bool hasAttack(const Techno& techno);
// Engineer infantry.
bool isEngineer(const Techno& techno);
// A building that sends the units it makes to a rally point (unit factories).
bool hasRallyPoint(const Techno& techno);
// A building that packs up into a unit.
bool undeploys(const Techno& techno);
// A wall: a wall overlay or a building with Wall.
bool isWall(const GameObject& object);
// Spawned, not destroyed, not crashing, and not ruled out as a target.
bool isLegalTarget(const GameObject& object);
// A flying unit (aircraft, or a jumpjet or hover-attack unit in the air zone).
bool isInAir(const Techno& techno);

}  // namespace kestrum::sim
