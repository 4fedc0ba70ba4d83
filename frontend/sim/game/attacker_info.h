#pragma once
// Who is to blame for damage or a destruction: the attacking object (absent
// when it is gone or there was none, e.g. a loose projectile) and its player
// at the time of the attack. Kills, losses and score (Game::destroyObject)
// read the player, never the object, so the attack counts even when the
// attacker died first.
namespace kestrum::sim {

class GameObject;
class Player;

struct AttackerInfo {
  GameObject* obj = nullptr;
  Player* player = nullptr;
};

}  // namespace kestrum::sim
