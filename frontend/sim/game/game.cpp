/*
 * Runs a match: it owns the order of each tick, the life of objects from spawn to destruction, and
 * the decision when the match is over. Objects enter and leave through a few shared paths
 * (spawnObject, removeFromWorld, destroyObject), which keep the world, the map, the owner's list
 * and the update list in step. Notifications there go to the object first, then to the world
 * traits, then to the event bus. Campaign results pass through a pending outcome that can be held
 * back before end() is called. The hash functions at the end condense the resulting state into one
 * number or a readable dump.
 */
#include "sim/game/game.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "base/game_path.h"
#include "base/hash/fnv.h"
#include "base/js_number.h"
#include "base/text/lower_case.h"
#include "data/ini/game_modes.h"
#include "data/maps/map_file.h"
#include "data/match/match_content.h"
#include "data/rules/rules.h"
#include "sim/game/game_events.h"
#include "sim/game/game_hooks.h"
#include "sim/game/game_speed.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/object_art.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {

// The initialisers depend on each other: the generator is seeded from this->id because the
// parameter id has been moved from, and the speeds read options before gameOpts takes it over.
// Members are initialised in the order the class declares them, so reordering the declarations can
// break this.
Game::Game(std::string id, double startTimestamp, GameOptions options,
           std::shared_ptr<const data::MatchContent> content, std::unique_ptr<data::Rules> rules,
           std::shared_ptr<const data::IniFile> art, std::unique_ptr<GameMap> map)
    : id(std::move(id)),
      startTimestamp(startTimestamp),
      desiredSpeed(GameSpeed::computeGameSpeed(options.gameSpeed)),
      speed(GameSpeed::computeGameSpeed(options.gameSpeed)),
      prng(Prng::factory(this->id, startTimestamp)),
      gameOpts(std::move(options)),
      content_(std::move(content)),
      rules_(std::move(rules)),
      art_(std::move(art)),
      map_(std::move(map)) {}

Game::~Game() = default;

const data::IniFile& Game::ai() const { return *content_->ai; }

// ---------------------------------------------------------------- players

Player& Game::addPlayer(std::unique_ptr<Player> player) { return playerList.add(std::move(player)); }

std::string Game::getAiPlayerName(int index) { return aiPlayerName(index); }

// Player names must match exactly here, case included, while getPlayerByHouseName ignores case.
// The country lookup uses the lower-cased name. Null means that the name is neither a player, a
// country nor a house of the map.
Player* Game::resolveMapOwner(std::string_view owner) const {
  for (Player* player : playerList.getAll()) {
    if (player->name() == owner) return player;
  }
  // Houses of countries nobody plays belong to the neutral player.
  if (rules_->countryRules.find(toLowerCaseJs(owner)) || map_->getHouse(owner)) return playerList.getCivilian();
  return nullptr;
}

Player* Game::getPlayerByHouseName(std::string_view houseName) const {
  for (Player* player : playerList.getAll())
    if (equalsIgnoreCase(player->name(), houseName)) return player;
  return nullptr;
}

// Only announces a change; the alliance itself is not altered here.
void Game::onAllianceChange(const Alliance& alliance, Player& player, bool formed) {
  const auto listeners = traits.filter<NotifyAllianceChange>();
  for (NotifyAllianceChange* trait : *listeners) trait->onChange(alliance, player, formed, *this);
  events.dispatch(AllianceChangeEvent(alliance, player, formed));
}

bool Game::areFriendly(const Player& a, const Player& b) const { return &a == &b || alliances.areAllied(a, b); }

std::vector<std::pair<Player*, Player*>> Game::getHostilePairs() const {
  // Starting j after i lists each pair once and never pairs a player with itself. With combatants
  // A, B and C where A and B are allied, the result is (A, C) and (B, C).
  std::vector<std::pair<Player*, Player*>> pairs;
  const auto combatants = playerList.getCombatants();
  for (std::size_t i = 0; i < combatants.size(); ++i)
    for (std::size_t j = i + 1; j < combatants.size(); ++j)
      if (!alliances.areAllied(*combatants[i], *combatants[j])) pairs.emplace_back(combatants[i], combatants[j]);
  return pairs;
}

// ---------------------------------------------------------------- start

void Game::start() {
  // Leaving NotStarted is what allows update() to do anything.
  status = GameStatus::Started;
  clock.restart();
  botManager.init(*this);
  triggers.init(*this);
  triggersInitialized = true;
  // Variable "1" of the session follows its alternate-next-scenario flag.
  for (const auto& entry : campaignGlobals) triggers.setGlobalVariable(entry.key, entry.value);
}

// ---------------------------------------------------------------- the tick

void Game::update() {
  // An ended match still ticks: only the end check below is skipped once the status is Ended.
  if (status == GameStatus::NotStarted) return;

  // 1. The bots: queued actions, then each AI combatant thinks.
  botManager.update(*this);

  // 2. The end of the game, on the first tick and once per game second.
  if (status != GameStatus::Ended && clock.endCheckDue()) {
    // This may destroy everything a defeated player owns, so it comes before the object step,
    // whose snapshot then no longer contains those objects.
    checkGameEndConditions();
    clock.noteEndCheck();
  }

  // 3. Objects, from a snapshot: those spawned meanwhile wait for the next
  // tick, those removed meanwhile are skipped.
  runObjectUpdates();

  // 4. Ares services.
  makeInfantry.update(*this);
  animationDamage.update(*this);

  // 5. Per combatant: the cheer cool-down and silo conversion.
  for (Player* player : playerList.getCombatants()) {
    if (player->cheerCooldownTicks > 0) player->cheerCooldownTicks = std::max(0.0, player->cheerCooldownTicks - 1);
  }
  convertSiloStorage();

  // 6. World traits, in list order.
  const auto ticking = traits.filter<NotifyTick>();
  for (NotifyTick* trait : *ticking) trait->onTick(*this);

  // 7. The local selection of another player's object that went out of sight.
  hooks::dropInvisibleSelection(*this);

  // 8. After-tick work, in the order it was queued.
  afterTickCallbacks.run();

  // 9. Triggers, a pending campaign outcome, the countdown, particle damage.
  triggers.update(*this);
  // Checked after the triggers, so that an outcome completes in the same tick in which a trigger
  // lifts the hold on it.
  if (pendingCampaignOutcome) completeCampaignOutcome();
  // Because the triggers ran first, a countdown they set to 15 ticks and start in this update
  // already stands at 14 when the tick ends.
  countdownTimer.update(events);
  particleDamage.update(*this);

  // 10.
  clock.advance();
  // Traits of objects destroyed during the tick are freed only here, when no method of theirs can
  // still be running inside this update.
  retiredTraits_.clear();
}

void Game::runObjectUpdates() {
  // The snapshot is a member so that its storage is reused from tick to tick. Its raw pointers
  // survive a destruction during the loop because destroyObject disposes an object without freeing
  // it.
  updatableSnapshot_.clear();
  updatableSnapshot_.reserve(updatableObjects.size());
  for (const auto& entry : updatableObjects) updatableSnapshot_.push_back(entry.value);
  for (GameObject* object : updatableSnapshot_) {
    if (object->isSpawned) object->update(*this);
  }
}

void Game::convertSiloStorage() {
  const double rate = rules_->general.siloConversionRate;
  // Written as a negated comparison so that a NaN rate also stops here.
  if (!(rate > 0)) return;
  // The ore value is taken from the first tiberium rule alone, and is 0 when there are no such
  // rules.
  const double oreValue = rules_->tiberiumRules.empty() ? 0 : rules_->tiberiumRules.begin()->value->value;
  for (Player* player : playerList.getCombatants()) {
    if (!(player->tiberiumStorage > 0)) continue;
    double silos = 0;
    for (GameObject* object : player->getOwnedObjectsByType(ObjectType::Building)) {
      const auto& building = static_cast<const Techno&>(*object);
      if (object->isDestroyed || !building.technoRules().silos) continue;
      if (building.warpedOut) continue;  // switched off
      silos += 1;
    }
    if (silos == 0) continue;
    // The conversion is capped by what is stored. With a rate of 0.5, two silos and speed 1 the
    // limit is 1; a storage of 0.5 then gives 0.5, and at an ore value of 25 that is 12.5,
    // truncated to 12 credits.
    const double amount = std::min(player->tiberiumStorage, rate * silos * speed.value());
    player->tiberiumStorage -= amount;
    player->setCredits(player->credits() + std::trunc(amount * oreValue));
  }
}

// ---------------------------------------------------------------- objects

void Game::spawnObject(GameObject& object, Tile& tile) {
  if (object.isTechno()) {
    const auto& techno = static_cast<const Techno&>(object);
    // A techno in limbo must come back through unlimboObject, which clears limboData before it
    // calls this and restores the selection afterwards.
    if (techno.limboData) {
      throw std::runtime_error("Object " + object.name + "#" + std::to_string(object.id) +
                               " is in limbo. Use unlimboObject instead or clear limboData first");
    }
  }
  object.position.moveToTileCell(tile, object.position.desiredSubCell);
  if (object.isBuilding()) {
    auto& building = static_cast<Building&>(object);
    const CellOffset offset = building.foundationCenter();
    // For a building at (10, 20) with a centre offset of (1, 1) this looks up (11, 21). When no
    // tile exists there, the tile it is placed on serves as the centre.
    Tile* centre = map_->tiles().getByMapCoords(tile.rx + offset.dx, tile.ry + offset.dy);
    building.centerTile = centre ? centre : &tile;
  }
  world.spawnObject(object);
  // Set before the notifications below, so that the object's own hook and the listeners see it as
  // spawned.
  object.isSpawned = true;
  // Objects outside these groups stay off the update list and cost nothing per tick. If one gains
  // a tick trait later, addObjectTrait puts it on the list.
  if ((object.cachedTraits.tick && !object.cachedTraits.tick->empty()) || object.isProjectile() || object.isDebris() ||
      object.isTechno()) {
    updatableObjects.set(object.id, &object);
  }
  hooks::placeOnMap(*this, object);
  object.onSpawn(*this);
  const auto listeners = traits.filter<NotifySpawn>();
  for (NotifySpawn* trait : *listeners) trait->onSpawn(object, *this);
  events.dispatch(ObjectEvent(GameEventType::ObjectSpawn, object));
}

void Game::leaveOwner(GameObject& object) {
  if (!object.isTechno()) return;
  auto& techno = static_cast<Techno&>(object);
  // Only the owner's list forgets the object. techno.owner stays set, so listeners notified
  // afterwards can still tell whose it was.
  if (techno.owner && techno.owner->ownsObject(object)) techno.owner->removeOwnedObject(object);
}

// Shared by unspawnObject and limboObject. It leaves the owner's list alone, because a techno in
// limbo still belongs to its player.
void Game::removeFromWorld(GameObject& object) {
  hooks::removeFromMap(*this, object);
  hooks::clearFromSelection(*this, object);
  world.removeObject(object);
  updatableObjects.erase(object.id);
  object.isSpawned = false;
  object.onUnspawn(*this);
  const auto listeners = traits.filter<NotifyUnspawn>();
  for (NotifyUnspawn* trait : *listeners) trait->onUnspawn(object, *this);
  events.dispatch(ObjectEvent(GameEventType::ObjectUnspawn, object));
}

void Game::unspawnObject(GameObject& object) {
  leaveOwner(object);
  removeFromWorld(object);
}

void Game::limboObject(GameObject& object, const LimboData& limboData) {
  if (!object.isTechno()) throw std::invalid_argument("Only technos can be put in limbo");
  auto& techno = static_cast<Techno&>(object);
  LimboData data = limboData;
  // The selection state has to be read before removeFromWorld clears it. A control group given by
  // the caller wins over the current one, while either side can mark the object as selected.
  const LimboData selection = hooks::selectionStateOf(*this, object);
  data.selected = data.selected || selection.selected;
  if (!data.controlGroup) data.controlGroup = selection.controlGroup;
  // Stored before the removal, so that unspawn listeners can tell limbo from a lasting departure.
  techno.limboData = data;
  removeFromWorld(object);
}

void Game::unlimboObject(GameObject& object, Tile& tile, bool noSelect) {
  Techno* techno = object.isTechno() ? &static_cast<Techno&>(object) : nullptr;
  if (!techno || !techno->limboData) {
    throw std::runtime_error("Object " + object.name + "#" + std::to_string(object.id) + " has no limboData attached");
  }
  // Copied and then cleared, since spawnObject throws while limboData is set; the copy is still
  // needed to restore the selection after the spawn.
  const LimboData data = *techno->limboData;
  techno->limboData.reset();
  spawnObject(object, tile);
  hooks::restoreSelection(*this, object, data, noSelect);
}

void Game::destroyObject(GameObject& object, const AttackerInfo* attacker, bool incidental) {
  // isDestroyed is set before any handler runs, so a handler that destroys the same object again
  // returns here and nothing is counted twice.
  if (object.isDestroyed || object.isDisposed) return;
  if (object.isTechno()) {
    auto& victim = static_cast<Techno&>(object);
    Player* owner = victim.owner;
    const auto type = static_cast<std::size_t>(object.type);
    if (attacker && attacker->player) {
      Player& killer = *attacker->player;
      // A building counts as a kill whoever owns it; anything else counts only when its owner is a
      // combatant.
      if (object.isBuilding() || (owner && owner->isCombatant())) killer.counters.killed[type] += 1;
      if (!owner || !alliances.areAllied(killer, *owner)) {
        // Points need a victim that is neither allied nor the killer's own. A combatant who
        // destroys his own tank gets a kill and a loss, but no score.
        if (&killer != owner) killer.score += victim.technoRules().points;
      }
    }
    if (owner && !owner->isNeutral()) owner->counters.lost[type] += 1;
  }

  object.isDestroyed = true;
  if (auto* health = object.traits.find<HealthTrait>()) health->setHitPoints(0);
  // The notifications run while the object is still spawned or in limbo, still has its traits and
  // is still in its owner's list.
  object.onDestroy(*this, attacker, incidental);
  const auto listeners = traits.filter<NotifyDestroy>();
  for (NotifyDestroy* trait : *listeners) trait->onDestroy(object, attacker, incidental, *this);
  events.dispatch(ObjectDestroyEvent(object, attacker, incidental));
  if (attacker && attacker->player && !attacker->player->isAi() && !attacker->player->isObserver() &&
      !attacker->player->isNeutral()) {
    events.dispatch(ObjectDiscoveredEvent(object, *attacker->player));
  }

  // Only a spawned building whose rules ask for rubble leaves any, and a Temporal death leaves
  // none. The checks on type come first because the cast to Techno relies on them.
  const bool rubble = object.isBuilding() && object.isSpawned && object.rules.type == ObjectType::Building &&
                      static_cast<const Techno&>(object).technoRules().leaveRubble &&
                      object.deathType != DeathType::Temporal;
  if (rubble) {
    // Rubble stays on its cells, out of its owner's hands and out of the tick.
    leaveOwner(object);
    hooks::clearFromSelection(*this, object);
    hooks::refreshPassability(*this, object);
    updatableObjects.erase(object.id);
    // This repeats only part of removeFromWorld: the traits hear of an unspawn, but isSpawned
    // stays true, the world keeps the object and no ObjectUnspawn event is dispatched.
    object.onUnspawn(*this);
    const auto unspawn = traits.filter<NotifyUnspawn>();
    for (NotifyUnspawn* trait : *unspawn) trait->onUnspawn(object, *this);
  } else if (object.isSpawned) {
    unspawnObject(object);
  } else if (object.isTechno()) {
    // A techno that is not on the map must be in limbo, so one that was created but not yet
    // spawned cannot be destroyed this way. limboObject left it in its owner's list, hence the
    // leaveOwner below.
    if (!static_cast<Techno&>(object).limboData) {
      throw std::runtime_error("Object with ID \"" + std::to_string(object.id) +
                               "\" should be in limbo but has no limboData");
    }
    leaveOwner(object);
  }
  // The object's traits are disposed now and freed when the tick ends.
  TraitList retired = std::move(object.traits);
  // A fresh list replaces the moved-from one, whose contents the move does not define for us.
  object.traits = TraitList();
  for (Trait* trait : retired.getAll()) trait->dispose();
  // The call may have come from a method of one of these traits, so the list is parked until the
  // end of update() instead of being freed under it.
  retiredTraits_.push_back(std::move(retired));
  object.dispose();
  // Read by the guard at the top and by Game::dispose, which skips objects already disposed.
  object.isDisposed = true;
}

void Game::changeObjectOwner(GameObject& object, Player& player) {
  if (!object.isTechno()) throw std::invalid_argument("Only technos have an owner");
  auto& techno = static_cast<Techno&>(object);
  Player* previous = techno.owner;
  if (previous && previous->ownsObject(object)) previous->removeOwnedObject(object);
  techno.owner = &player;
  player.addOwnedObject(object);
  // Handing an object to its present owner only renews its entry in the list; nobody is notified.
  if (previous == &player) return;
  const auto listeners = traits.filter<NotifyOwnerChange>();
  for (NotifyOwnerChange* trait : *listeners) trait->onChange(object, previous, *this);
  object.onOwnerChange(*this, previous);
  events.dispatch(ObjectOwnerChangeEvent(object, previous));
  if (previous && previous == localPlayer) hooks::clearFromSelection(*this, object);
}

void Game::addObjectTrait(GameObject& object, std::unique_ptr<Trait> trait) {
  Trait& added = object.addTrait(std::move(trait));
  // An object that has not spawned yet is skipped, as spawnObject makes the same test. One added
  // during the object step gets its first update in the next tick, since the snapshot is already
  // taken.
  if (object.isSpawned && object.cachedTraits.tick && !object.cachedTraits.tick->empty())
    updatableObjects.insert(object.id, &object);
  const auto listeners = traits.filter<NotifyAddTrait>();
  for (NotifyAddTrait* t : *listeners) t->onAdd(object, added, *this);
}

// ---------------------------------------------------------------- the end

void Game::updateDefeatedPlayers() {
  const bool shortGame = gameOpts.shortGame;
  const auto& baseUnits = rules_->general.baseUnit;
  for (Player* player : playerList.getCombatants()) {
    bool survives = false;
    for (GameObject* object : player->getOwnedObjects(true)) {
      if (object->isDestroyed) continue;
      const auto& techno = static_cast<const Techno&>(*object);
      if (shortGame) {
        // A short game needs a significant building or a base unit, so a player with a single
        // ordinary tank is defeated. In a normal game that tank is enough, unless it is inside a
        // transport.
        const bool baseUnit = std::find(baseUnits.begin(), baseUnits.end(), object->name) != baseUnits.end();
        if ((object->isBuilding() && !object->rules.insignificant) || baseUnit) survives = true;
      } else {
        const bool inTransport = techno.limboData && techno.limboData->inTransport;
        if (!object->rules.insignificant && !inTransport) survives = true;
      }
      if (survives) break;
    }
    if (survives) continue;
    // Set before the assets go, so that handlers of those destructions already see the player as
    // defeated.
    player->defeated = true;
    removeAllPlayerAssets(*player);
    events.dispatch(PlayerEvent(GameEventType::PlayerDefeated, *player));
  }
}

void Game::removeAllPlayerAssets(Player& player) {
  Player* neutral = playerList.getCivilian();
  auto giveAwayOrDestroy = [&](GameObject& object, bool giveAway) {
    if (giveAway && neutral) {
      changeObjectOwner(object, *neutral);
    } else {
      destroyObject(object);
    }
  };
  // Garrisons are not built yet, so no building holds one.
  for (GameObject* object : player.getOwnedObjects(false)) {
    const auto& rules = static_cast<const Techno&>(*object).technoRules();
    // Walls on the map are neither destroyed nor given away, and stay with the defeated player.
    if (rules.wall) continue;
    giveAwayOrDestroy(*object, object->isBuilding() && rules.returnable && rules.needsEngineer);
  }
  // The second pass asks for the list that includes objects in limbo and handles only those.
  // Passengers and walls go to the neutral player, and the rest are destroyed.
  for (GameObject* object : player.getOwnedObjects(true)) {
    const auto& techno = static_cast<const Techno&>(*object);
    if (!techno.limboData) continue;
    giveAwayOrDestroy(*object, techno.limboData->inTransport || techno.technoRules().wall);
  }
}

namespace {
// Trigger actions that decide a mission's outcome themselves.
constexpr int kWinAction = 1, kLoseAction = 2, kForceEndAction = 69;

// The mere presence of such an action in any trigger is enough, whether or not that trigger can
// still fire.
bool mapScriptsItsOutcome(const data::MapFile& map) {
  for (const auto& trigger : map.triggers)
    for (const auto& action : trigger.actions)
      if (action.type == kWinAction || action.type == kLoseAction || action.type == kForceEndAction) return true;
  return false;
}
}  // namespace

void Game::checkGameEndConditions() {
  if (campaignResult || pendingCampaignOutcome) return;
  // Such a mission is left to its triggers entirely: players are not even marked as defeated here.
  if (campaignMode && mapScriptsItsOutcome(map_->file())) return;
  updateDefeatedPlayers();
  const bool localLost = localPlayer && localPlayer->defeated && !localPlayer->isObserver();
  // Evaluated after the defeats are updated. It is also true when several players remain but all
  // of them are allied.
  const bool noHostiles = getHostilePairs().empty();
  // A match that started with one player has nobody to run out of.
  if (!localLost && !(noHostiles && startingPlayerCount_ > 1)) return;
  // With a hold in place the win is recorded as pending instead of ending the match at once, as
  // the end() below would.
  if (campaignMode && localPlayer && !localPlayer->defeated && noHostiles && triggers.hasAllowWinHold(*localPlayer)) {
    win(localPlayer);
    return;
  }
  end();
}

void Game::end() {
  if (status == GameStatus::Ended) return;
  // The status changes before the dispatch, so onEnd fires once even when a handler calls end()
  // again.
  status = GameStatus::Ended;
  onEnd.dispatch();
}

void Game::setCampaignOutcome(CampaignOutcomeKind kind, Player* house) {
  if (campaignResult) return;  // the first result is final
  Player* subject = house ? house : localPlayer;
  CampaignResult result;
  result.outcome = kind;
  result.house = subject;
  result.houseName = subject ? subject->name() : "";
  const bool localSide = subject && localPlayer && (subject == localPlayer || areFriendly(*subject, *localPlayer));
  switch (kind) {
    case CampaignOutcomeKind::Win:
      result.victory = localSide;
      break;
    case CampaignOutcomeKind::Lose:
      // The verdict is from the local player's side: when a hostile house loses, localSide is
      // false and the result is a victory.
      result.victory = !localSide;
      break;
    case CampaignOutcomeKind::ForceEnd:
      result.victory = localPlayer && !localPlayer->defeated;
      break;
  }
  // The alternate scenario needs both a non-zero global variable 1 and a scenario to go to;
  // otherwise the regular next one is used.
  const bool useAlternate = campaignGlobals.find(1) && *campaignGlobals.find(1) && altNextScenario;
  result.nextScenario = useAlternate ? altNextScenario : nextScenario;
  result.altNextScenario = altNextScenario;
  result.endOfGame = endOfGame;
  result.skipScore = skipScore;
  // While an outcome is held, a later call replaces it. Only a completed result is final.
  pendingCampaignOutcome = result;
  // Under a hold the outcome stays pending, and update() tries again after the triggers of each
  // tick.
  if (!(subject && triggers.hasAllowWinHold(*subject))) completeCampaignOutcome();
}

void Game::completeCampaignOutcome() {
  if (!pendingCampaignOutcome) return;
  if (pendingCampaignOutcome->house && triggers.hasAllowWinHold(*pendingCampaignOutcome->house)) return;
  if (!campaignResult) campaignResult = pendingCampaignOutcome;
  pendingCampaignOutcome.reset();
  // Called last, so that onEnd handlers find campaignResult filled in.
  end();
}

void Game::win(Player* house) {
  // Outside a campaign, win, lose and forceEnd all just end the match, and no outcome or house is
  // recorded.
  if (!campaignMode) return end();
  setCampaignOutcome(CampaignOutcomeKind::Win, house);
}

void Game::lose(Player* house) {
  if (!campaignMode) return end();
  setCampaignOutcome(CampaignOutcomeKind::Lose, house);
}

void Game::forceEnd(Player* house) {
  if (!campaignMode) return end();
  setCampaignOutcome(CampaignOutcomeKind::ForceEnd, house);
}

// ---------------------------------------------------------------- hash and state

std::uint32_t Game::getHash() const {
  // The hash depends on the order of these values as well as on the values, so two runs can be
  // compared only if both feed them in the same sequence. Adding or moving an entry changes every
  // result.
  std::vector<double> values;
  const std::uint32_t prngHash = prng.getHash();
  // The generator's hash goes in as four bytes, lowest first: 0x01020304 becomes 4, 3, 2, 1.
  for (int shift = 0; shift < 32; shift += 8) values.push_back((prngHash >> shift) & 0xFF);
  values.push_back(clock.currentTick());
  values.push_back(nextObjectId.value());
  values.push_back(countdownTimer.getHash());

  std::vector<GameObject*> objects = world.getAllObjects();
  // Sorting by id makes the result independent of the order in which the world lists its objects.
  std::stable_sort(objects.begin(), objects.end(),
                   [](const GameObject* a, const GameObject* b) { return a->id < b->id; });
  for (const GameObject* object : objects) values.push_back(object->getHash());

  for (const Player* player : playerList.getAll()) values.push_back(player->getHash());
  values.push_back(alliances.getHash());
  values.push_back(alliances.isFixedAlliance() ? 1 : 0);
  values.push_back(animationDamage.getHash());
  values.push_back(particles.getHash());
  values.push_back(particleDamage.getHash());
  values.push_back(laserFences.getHash());
  values.push_back(makeInfantry.getHash());
  values.push_back(secretLabs.getHash());
  values.push_back(triggers.getHash());
  values.push_back(teamRuntime.getHash());
  values.push_back(rules_->getObjectTechLevelOverrideHash());
  for (const auto& trait : traits.getAll()) values.push_back(trait->getHash());
  return fnv32a(std::span<const double>(values));
}

// Prints the state piece by piece, with a hash per object and player, so that two dumps can be
// compared to find where runs diverge. It covers less than getHash: triggers and particles, for
// instance, are not printed, so equal dumps do not prove equal hashes.
std::string Game::debugGetState() const {
  std::ostringstream out;
  out << "tick " << numberToString(clock.currentTick()) << "\n";
  const auto last = prng.getLastRandom();
  out << "lastRandom " << (last ? numberToString(*last) : std::string("none")) << "\n";
  out << "nextObjectId " << numberToString(nextObjectId.value()) << "\n";
  out << "status " << static_cast<int>(status) << "\n";
  out << "countdownTimer " << countdownTimer.getHash() << "\n";
  std::vector<GameObject*> objects = world.getAllObjects();
  std::stable_sort(objects.begin(), objects.end(),
                   [](const GameObject* a, const GameObject* b) { return a->id < b->id; });
  for (const GameObject* object : objects) {
    const auto& p = object->position.worldPosition;
    out << "object " << object->id << " " << object->name;
    if (object->isTechno()) {
      const auto* owner = static_cast<const Techno&>(*object).owner;
      out << " owner " << (owner ? owner->name() : std::string("-"));
    }
    out << " at " << numberToString(p.x) << "," << numberToString(p.y) << "," << numberToString(p.z) << " hash "
        << object->getHash() << "\n";
  }
  for (const Player* player : playerList.getAll()) {
    out << "player " << player->playerListIndex() << " " << player->name() << " credits "
        << numberToString(player->credits()) << " score " << numberToString(player->score) << " defeated "
        << (player->defeated ? 1 : 0) << " hash " << player->getHash() << "\n";
  }
  for (const auto& entry : alliances.entries()) {
    out << "alliance " << entry.first->playerListIndex() << " " << entry.second->playerListIndex() << " "
        << static_cast<int>(entry.status) << "\n";
  }
  out << "fixedAlliance " << (alliances.isFixedAlliance() ? 1 : 0) << "\n";
  out << "laserFences " << laserFences.getHash() << "\n";
  out << "techLevelOverrides " << rules_->getObjectTechLevelOverrideHash() << "\n";
  for (const auto& trait : traits.getAll()) out << "trait " << trait->getHash() << "\n";
  return out.str();
}

void Game::dispose() {
  if (disposed_) return;
  // Set first, so that a repeated or nested call does nothing.
  disposed_ = true;
  for (auto& object : objects_) {
    // Objects that destroyObject has already disposed are skipped. The others go before the
    // services, the map and the world traits.
    if (!object->isDisposed) {
      object->dispose();
      object->isDisposed = true;
    }
  }
  botManager.dispose();
  animationDamage.dispose();
  particles.dispose();
  particleDamage.dispose();
  laserFences.dispose();
  makeInfantry.dispose();
  secretLabs.dispose();
  triggers.dispose();
  map_->dispose();
  traits.dispose();
}

}  // namespace kestrum::sim
