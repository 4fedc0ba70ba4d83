/*
 * Applies decoded actions to the game. processAction is the entry: it drops an action that is
 * invalid or fails actionFitsWorld, then hands it to the handler for its type. The handlers
 * dereference tiles and objects without testing them again, so a new handler needs its checks
 * added to actionFitsWorld first. SelectUnits and OrderUnits work through the player's selection
 * in the context, so an order acts on whatever earlier actions left selected. GameActionNames
 * looks up names for the log and falls back to plain numbers.
 */
#include "sim/turns/action_processing.h"

#include "base/log.h"
#include "data/rules/rules.h"
#include "sim/game/game.h"
#include "sim/game/game_events.h"
#include "sim/map/tile_finders.h"
#include "sim/objects/game_object.h"
#include "sim/objects/orders/order_factory.h"
#include "sim/objects/selection/order_selection.h"
#include "sim/objects/techno.h"
#include "sim/turns/order_processing.h"

namespace kestrum::sim::turns {

namespace {

// Null means there is no such cell. Handlers use the result directly because cellExists has
// already passed for the same cell.
Tile* tileAt(const Game& game, Cell cell) { return game.map().tiles().getByMapCoords(cell.x, cell.y); }

bool cellExists(const Game& game, Cell cell) {
  if (tileAt(game, cell)) return true;
  logWarning("[Actions] Tile " + std::to_string(cell.x) + "," + std::to_string(cell.y) + " doesn't exist");
  return false;
}

bool objectExists(const Game& game, std::uint32_t id) { return game.world.hasObjectId(id); }

bool superWeaponExists(const Game& game, std::uint32_t index) {
  if (game.rules().getSuperWeaponByIndex(index)) return true;
  logWarning("[Actions] Superweapon index " + std::to_string(index) + " doesn't exist; ignored");
  return false;
}

// An unchecked cast: T must be the class that belongs to the action's actionType(), so call it
// only inside the matching case.
template <class T>
const T& as(const Action& action) {
  return static_cast<const T&>(action);
}

// Takes every object of `player` out of the match, spawned or in limbo.
void removeAssets(Game& game, Player& player) {
  for (GameObject* object : player.getOwnedObjects(true)) {
    // Objects that are already gone are skipped, so none is disposed twice.
    if (object->isDestroyed || object->isDisposed) continue;
    // An object in limbo has nothing to unspawn; only its ownership is ended, if the player still
    // holds it.
    if (object->isSpawned) {
      game.unspawnObject(*object);
    } else if (player.ownsObject(*object)) {
      player.removeOwnedObject(*object);
    }
    object->dispose();
    object->isDisposed = true;
  }
}

void debugCommand(Game& game, const DebugCommandAction& action) {
  if (action.command == DebugCommandType::SetGlobalDebugText) {
    game.debugText = action.text;
    return;
  }
  // The dereference and the cast both rest on actionFitsWorld, which requires unitId to name a
  // techno for every command except SetGlobalDebugText.
  auto& techno = static_cast<Techno&>(*game.world.findObjectById(action.unitId));
  techno.debugLabel = action.text;
}

void pingLocation(Game& game, Player& player, Cell cell) {
  Tile& tile = *tileAt(game, cell);
  // The ping itself is sent once; the radar mark goes separately to the player and to each ally.
  game.events.dispatch(PingLocationEvent(player, tile));
  game.events.dispatch(RadarEvent(player, RadarEventKind::NonCombat, tile));
  for (Player* ally : game.alliances.getAllies(player)) {
    game.events.dispatch(RadarEvent(*ally, RadarEventKind::NonCombat, tile));
  }
}

void observeGame(Game& game, Player& player) {
  // Read before the assets are removed, so the removal cannot change the answer. A non-combatant
  // loses its objects but gets no flags and no events.
  const bool combatant = player.isCombatant();
  removeAssets(game, player);
  if (!combatant) return;
  // All three flags are set before the events go out, so a handler that reads the player finds
  // them in place.
  player.resigned = true;
  player.defeated = true;
  player.observing = true;
  game.events.dispatch(PlayerResignedEvent(player, false));
  game.events.dispatch(PlayerEvent(GameEventType::PlayerDefeated, player));
  // Revealing the map and switching the radar on come with shroud and radar.
}

// Without a local name nobody matches, so every player's leaving is processed.
bool isLocalName(const std::optional<std::string>& localName, const Player& player) {
  return localName && *localName == player.name();
}

void resignGame(Game& game, Player& player, const ResignGameAction& action) {
  if (isLocalName(action.localPlayerName, player)) return;
  // Handing assets to allies where the rules require it comes with the
  // players' asset rules; until then every asset is removed.
  const bool combatant = player.isCombatant();
  removeAssets(game, player);
  if (!combatant) return;
  // Unlike observeGame, this leaves defeated and observing alone and sends no PlayerDefeated.
  player.resigned = true;
  game.events.dispatch(PlayerResignedEvent(player, false));
}

void dropPlayer(Game& game, Player& player, const DropPlayerAction& action) {
  // A player already defeated keeps its state: no dropped flag and no event.
  if (isLocalName(action.localPlayerName, player) || player.defeated) return;
  removeAssets(game, player);
  player.dropped = true;
  game.events.dispatch(PlayerEvent(GameEventType::PlayerDropped, player));
}

bool isMoveType(sim::OrderType type) {
  return type == sim::OrderType::Move || type == sim::OrderType::ForceMove || type == sim::OrderType::AttackMove;
}

// Units moved together to a cell spread over distinct cells around it,
// nearest first; buildings keep the target cell.
void spreadMoves(Game& game, std::vector<std::unique_ptr<Order>>& orders, Tile& target) {
  std::vector<Order*> moving;
  for (auto& order : orders) {
    // Only orders aimed at a bare cell are spread; one aimed at an object must keep the object's
    // tile.
    if (isMoveType(order->orderType) && order->target && !order->target->obj && !order->sourceObject->isBuilding())
      moving.push_back(order.get());
  }
  // A lone unit goes to the target cell itself.
  if (moving.size() < 2) return;
  auto& map = game.map();
  RadialTileFinder finder(map.tiles(), map.mapBounds(), target, MapSize{1, 1}, 1, 16);
  // Starts at 1 because the first unit keeps the target cell. With three units, the second and
  // third take the finder's first two cells.
  for (std::size_t i = 1; i < moving.size(); ++i) {
    Tile* cell = finder.getNextTile();
    // When the finder runs out, the remaining units keep the original target cell.
    if (!cell) break;
    moving[i]->target->tile = cell;
  }
}

void orderUnits(Game& game, Player& player, const OrderUnitsAction& action, const ActionContext& context) {
  if (!context.orders || !context.selections) return;
  // The action's order type and sim::OrderType are separate enums joined through the byte value,
  // so their numbering has to stay the same.
  const auto wireType = static_cast<std::uint8_t>(action.orderType);
  OrderRequest request;
  request.type = static_cast<sim::OrderType>(wireType);
  request.queue = action.queue;
  // An object id counts only together with a cell; without a cell the request has no target.
  if (action.targetCell) {
    Target target;
    target.tile = tileAt(game, *action.targetCell);
    if (action.targetObjectId) {
      GameObject* object = game.world.findObjectById(*action.targetObjectId);
      // An overlay goes into bridge and leaves obj empty, so a move onto a bridge still counts as
      // a move to a cell and is spread below.
      if (object->type == data::ObjectType::Overlay) {
        target.bridge = object;  // the bridge under the cell
      } else {
        target.obj = object;
      }
    }
    if (action.bridgeMode) target.bridgeMode = static_cast<sim::BridgeMode>(*action.bridgeMode);
    request.target = target;
  }
  const OrderSelection& selection = context.selections->forPlayer(player);
  auto orders = buildOrders(selection, player, request, *context.orders, game.events);
  // Has to run before issueOrders, which takes the orders over.
  if (request.target && !request.target->obj) spreadMoves(game, orders, *request.target->tile);
  issueOrders(std::move(orders), request, CheerRules{&player.cheerCooldownTicks, game.rules().general.maximumCheerRate},
              game.events);
}

}  // namespace

bool actionFitsWorld(const Game& game, const Action& action) {
  // Tested first because every handler acts for this player. With 4 players in the list, 0 to 3
  // pass.
  if (!action.player || *action.player >= game.playerList.size()) return false;
  switch (action.actionType()) {
    case ActionType::DebugCommand: {
      const auto& debug = as<DebugCommandAction>(action);
      if (debug.command == DebugCommandType::SetGlobalDebugText) return true;
      const GameObject* object = game.world.findObjectById(debug.unitId);
      return object && object->isTechno();
    }
    case ActionType::PlaceBuilding:
      return cellExists(game, as<PlaceBuildingAction>(action).cell);
    case ActionType::SellObject:
    case ActionType::ToggleRepair:
    case ActionType::DetonateIvanBombs:
      // These three types share the base ObjectIdAction, so one cast reads the id for all of them.
      return objectExists(game, static_cast<const ObjectIdAction&>(action).objectId);
    case ActionType::OrderUnits: {
      const auto& order = as<OrderUnitsAction>(action);
      if (order.targetObjectId && !objectExists(game, *order.targetObjectId)) return false;
      // An order without a cell passes, since a target is optional.
      return !order.targetCell || cellExists(game, *order.targetCell);
    }
    case ActionType::ToggleAlliance:
      return as<ToggleAllianceAction>(action).otherPlayer < game.playerList.size();
    case ActionType::ActivateSuperWeapon: {
      const auto& sw = as<ActivateSuperWeaponAction>(action);
      if (!cellExists(game, sw.cell) || (sw.secondCell && !cellExists(game, *sw.secondCell))) return false;
      return superWeaponExists(game, sw.superWeaponTypeIndex);
    }
    case ActionType::DeactivateSuperWeapon:
      return superWeaponExists(game, as<DeactivateSuperWeaponAction>(action).superWeaponTypeIndex);
    case ActionType::PingLocation:
      return cellExists(game, as<PingLocationAction>(action).cell);
    default:
      // SelectUnits names objects the player sees: ids that no longer exist
      // are simply not selected.
      return true;
  }
}

void processAction(Game& game, Action& action, const ActionContext& context) {
  // Validity comes first, so the fields of an action whose payload did not fit are not checked
  // against the world.
  if (!action.isValid() || !actionFitsWorld(game, action)) return;
  Player& player = game.getPlayer(*action.player);
  switch (action.actionType()) {
    case ActionType::SelectUnits:
      // Without selections there is nowhere to store the choice, so the action does nothing.
      if (context.selections) {
        selectUnits(game.world, player, as<SelectUnitsAction>(action).unitIds, context.selections->forPlayer(player));
      }
      break;
    case ActionType::OrderUnits:
      orderUnits(game, player, as<OrderUnitsAction>(action), context);
      break;
    case ActionType::DebugCommand:
      debugCommand(game, as<DebugCommandAction>(action));
      break;
    case ActionType::PingLocation:
      pingLocation(game, player, as<PingLocationAction>(action).cell);
      break;
    case ActionType::ObserveGame:
      observeGame(game, player);
      break;
    case ActionType::ResignGame:
      resignGame(game, player, as<ResignGameAction>(action));
      break;
    case ActionType::DropPlayer:
      dropPlayer(game, player, as<DropPlayerAction>(action));
      break;
    default:
      // NoAction, and the actions whose parts of the world are still to be
      // built: checked above, nothing more to do yet.
      break;
  }
}

std::string GameActionNames::objectName(std::uint32_t objectId) const {
  const GameObject* object = game_.world.findObjectById(objectId);
  // An object that no longer exists is shown by its id.
  return object ? object->name : std::to_string(objectId);
}

std::string GameActionNames::playerName(std::uint8_t playerNumber) const {
  // Tested before getPlayer, so a number past the list prints as itself: with 2 players, 5 gives
  // "5".
  if (playerNumber >= game_.playerList.size()) return std::to_string(playerNumber);
  return game_.getPlayer(playerNumber).name();
}

std::string GameActionNames::superWeaponName(std::uint32_t typeIndex) const {
  const auto* sw = game_.rules().getSuperWeaponByIndex(typeIndex);
  return sw ? sw->name : std::to_string(typeIndex);
}

}  // namespace kestrum::sim::turns
