#pragma once
// Spy infiltration effects: what a spy that got into an enemy building does.
//
// Nothing happens when the spy's owner and the building's owner are the same,
// friends or allies. Otherwise the first matching case applies:
// 1. a Radar building: its owner's shroud is reset (unless the owner has a
//    spy satellite; the shroud part decides);
// 2. a building with positive Power: its owner's power is blacked out for
//    the general SpyPowerBlackout ticks;
// 3. a building listed in the AI rules' BuildTech: the spy's owner gets the
//    stolen tech of the building's AI base planning side;
// 4. a superweapon building: its superweapons restart charging;
// 5. a building with Storage above 0: floor(credits x SpyMoneyStealPercent,
//    clamped to 0..1) move from its owner to the spy's owner;
// 6. an infantry or vehicle factory: the spy's owner builds that kind
//    veteran.
// Shroud, power, stolen tech, superweapons and production are other parts:
// their effects go through WorldEffects hooks. The per-building custom spy
// effects of the extension keys are not read yet.
namespace kestrum::sim {

class Building;
class OrderWorld;
class Player;

enum class SpyEffect { None, ResetRadar, PowerBlackout, StolenTech, ResetSuperWeapons, StealMoney, VeteranProduction };

// Applies the effect and says which one it was.
SpyEffect applySpyEffect(OrderWorld& world, Player& spyOwner, Building& building);

}  // namespace kestrum::sim
