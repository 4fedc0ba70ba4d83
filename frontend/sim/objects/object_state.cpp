/*
 * Saves a game object as a nested state value and loads such a value back into an object that
 * already exists. Capturing writes shared fields, techno fields, fields of the kind and then the
 * stateful traits in list order; cells and owners are stored as coordinates and player indices.
 * Restoring reads and checks these parts through Reader into temporary holders, then restores the
 * traits with a rollback, and only then assigns the plain fields and the position. That order lets
 * a refused record leave the plain fields untouched. ObjectStateWorld supplies the callbacks that
 * turn coordinates and indices back into pointers.
 */
#include "sim/objects/object_state.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/js_number.h"
#include "sim/map/tile.h"
#include "sim/objects/techno.h"
#include "sim/players/player.h"
#include "sim/traits/stateful_trait.h"

namespace kestrum::sim {

using data::StateValue;

namespace {

constexpr double kVersion = 1;
constexpr double kMax = std::numeric_limits<double>::max();

// Callers use the value just checked right after this call, such as the pointer in Reader::member,
// so it must never return.
[[noreturn]] void invalid(const std::string& path) {
  throw std::invalid_argument("Invalid game object state: " + path);
}

StateValue num(double v) { return StateValue{v}; }
StateValue flag(bool v) { return StateValue{v}; }
StateValue text(std::string v) { return StateValue{std::move(v)}; }
// A missing tile becomes null and a tile becomes [rx, ry], the two forms resolveCell reads.
StateValue cellOf(const Tile* tile) {
  if (!tile) return StateValue{};
  return StateValue{StateValue::Array{num(tile->rx), num(tile->ry)}};
}

// Typed access to the members of one record; every miss names its path.
class Reader {
 public:
  // Keeps a reference, not a copy, so the state must outlive the reader. The path is empty for the
  // top record and is prefixed to names below it, giving messages that end in, say,
  // "position.offsetX".
  Reader(const StateValue& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value.isObject()) invalid(path_.empty() ? "expected an object" : path_);
  }
  // A missing key is refused, but a key holding null is returned; isNull tells the two apart for
  // optional values.
  const StateValue& member(std::string_view name) const {
    const StateValue* m = value_.member(name);
    if (!m) invalid(at(name));
    return *m;
  }
  double number(std::string_view name, double min = -kMax, double max = kMax, bool integer = false) const {
    const StateValue& m = member(name);
    if (!m.isNumber()) invalid(at(name));
    const double v = std::get<double>(m.value);
    // Both bounds are inclusive. The isfinite test is needed for NaN, because the two range
    // comparisons are false for it and would let it pass.
    if (!std::isfinite(v) || v < min || v > max || (integer && std::floor(v) != v)) invalid(at(name));
    return v;
  }
  // The caller's bounds must lie within the range of int, or the cast is not defined.
  int integer(std::string_view name, double min, double max) const {
    return static_cast<int>(number(name, min, max, true));
  }
  bool boolean(std::string_view name) const {
    const StateValue& m = member(name);
    if (!std::holds_alternative<bool>(m.value)) invalid(at(name));
    return std::get<bool>(m.value);
  }
  std::string string(std::string_view name) const {
    const StateValue& m = member(name);
    if (!m.isString()) invalid(at(name));
    return std::get<std::string>(m.value);
  }
  Reader object(std::string_view name) const { return Reader(member(name), at(name)); }
  bool isNull(std::string_view name) const { return std::holds_alternative<std::nullptr_t>(member(name).value); }
  std::string at(std::string_view name) const {
    return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
  }

 private:
  const StateValue& value_;
  std::string path_;
};

// Reads a [rx, ry] pair and looks up its tile. Null is accepted only when optional is set and
// gives nullptr. A malformed pair reports the path, while well-formed coordinates without a tile,
// or a world without a tileAt callback, report the cell itself.
Tile* resolveCell(const Reader& r, std::string_view name, const ObjectStateWorld& world, bool optional) {
  if (optional && r.isNull(name)) return nullptr;
  const StateValue& cell = r.member(name);
  if (!cell.isArray()) invalid(r.at(name));
  const auto& items = std::get<StateValue::Array>(cell.value);
  if (items.size() != 2 || !items[0].isNumber() || !items[1].isNumber()) invalid(r.at(name));
  const double rx = std::get<double>(items[0].value), ry = std::get<double>(items[1].value);
  // Limits both values to whole numbers within 1000000 either way, which makes the casts to int
  // below exact.
  if (!isSafeInteger(rx) || !isSafeInteger(ry) || std::abs(rx) > 1e6 || std::abs(ry) > 1e6) invalid(r.at(name));
  Tile* tile = world.tileAt ? world.tileAt(static_cast<int>(rx), static_cast<int>(ry)) : nullptr;
  if (!tile) {
    throw std::invalid_argument("Cannot restore game object state: cell " + numberToString(rx) + "," +
                                numberToString(ry) + " does not exist");
  }
  return tile;
}

StateValue::Object technoState(const Techno& t) {
  StateValue::Object m;
  // A pointer means nothing in a saved state, so the owner becomes its player list index, with -1
  // for none.
  m.emplace_back("owner", num(t.owner ? t.owner->playerListIndex() : -1));
  m.emplace_back("explodes", flag(t.explodes));
  m.emplace_back("radarInvisible", flag(t.radarInvisible));
  m.emplace_back("c4", flag(t.c4));
  m.emplace_back("crusher", flag(t.crusher));
  m.emplace_back("defaultToGuardArea", flag(t.defaultToGuardArea));
  m.emplace_back("guardMode", flag(t.guardMode));
  m.emplace_back("guardArea", cellOf(t.guardArea));
  m.emplace_back("purchaseValue", num(t.purchaseValue));
  m.emplace_back("sight", num(t.sight));
  m.emplace_back("veteranLevel", num(static_cast<double>(t.veteranLevel)));
  if (t.limboData) {
    StateValue::Object limbo;
    limbo.emplace_back("selected", flag(t.limboData->selected));
    // Null marks the absence of a group; 0 is accepted as a group number on restore, so it cannot
    // serve for that.
    limbo.emplace_back("controlGroup", t.limboData->controlGroup ? num(*t.limboData->controlGroup) : StateValue{});
    limbo.emplace_back("inTransport", flag(t.limboData->inTransport));
    m.emplace_back("limboData", StateValue{std::move(limbo)});
  } else {
    m.emplace_back("limboData", StateValue{});
  }
  m.emplace_back("debugLabel", text(t.debugLabel));
  m.emplace_back("warpedOut", flag(t.warpedOut));
  return m;
}

// The units' common fields come first, then those of the exact kind. Kinds with no branch here
// yield an empty object, so the "kind" member can be written for each object.
StateValue::Object kindState(const GameObject& obj) {
  StateValue::Object m;
  if (obj.isUnit()) {
    const auto& u = static_cast<const Unit&>(obj);
    m.emplace_back("direction", num(u.direction));
    m.emplace_back("onBridge", flag(u.onBridge));
    m.emplace_back("zone", num(static_cast<double>(u.zone)));
    m.emplace_back("isFiring", flag(u.isFiring));
    m.emplace_back("firepower", num(u.crateBonuses.firepower));
    m.emplace_back("armor", num(u.crateBonuses.armor));
    m.emplace_back("speed", num(u.crateBonuses.speed));
  }
  if (obj.isInfantry()) {
    const auto& i = static_cast<const Infantry&>(obj);
    m.emplace_back("stance", num(static_cast<double>(i.stance)));
    m.emplace_back("isPanicked", flag(i.isPanicked));
    m.emplace_back("infDeathType", num(static_cast<double>(i.infDeathType)));
  } else if (obj.isVehicle()) {
    const auto& v = static_cast<const Vehicle&>(obj);
    m.emplace_back("spinVelocity", num(v.spinVelocity));
    m.emplace_back("turretNo", num(v.turretNo));
    m.emplace_back("isSinker", flag(v.isSinker));
    m.emplace_back("rocking", num(v.rocking));
  } else if (obj.isAircraft()) {
    const auto& a = static_cast<const Aircraft&>(obj);
    m.emplace_back("pitch", num(a.pitch));
    m.emplace_back("roll", num(a.roll));
  } else if (obj.isBuilding()) {
    const auto& b = static_cast<const Building&>(obj);
    m.emplace_back("direction", num(b.direction));
    m.emplace_back("buildStatus", num(static_cast<double>(b.buildStatus)));
    m.emplace_back("centerTile", cellOf(b.centerTile));
  } else if (obj.isOverlay()) {
    m.emplace_back("value", num(static_cast<const Overlay&>(obj).value));
  }
  return m;
}

std::vector<StatefulTrait*> statefulTraits(const GameObject& obj) {
  std::vector<StatefulTrait*> out;
  for (Trait* trait : obj.traits.getAll()) {
    // StatefulTrait is a base separate from Trait, so a dynamic_cast is needed to find it. Traits
    // without state are passed over and leave no mark in the record. Capture and restore both use
    // this order to pair records with traits.
    if (auto* stateful = dynamic_cast<StatefulTrait*>(trait)) out.push_back(stateful);
  }
  return out;
}

// Everything read from a record before any of it is applied.
struct Parsed {
  Tile* tile = nullptr;
  Vector2 offset;
  int subCell = 0;
  double tileElevation = 0;
  // Empty when the record holds null, which is distinct from a height of 0.
  std::optional<double> absoluteHeight;
  bool isSpawned = false, isDestroyed = false, isDisposed = false, isCrashing = false;
  DeathType deathType = DeathType::None;
};

// The techno fields of a record, read before anything is assigned.
struct TechnoValues {
  Player* owner = nullptr;
  bool explodes = false, radarInvisible = false, c4 = false, crusher = false, defaultToGuardArea = false;
  bool guardMode = false;
  Tile* guardArea = nullptr;
  double purchaseValue = 0, sight = 0;
  VeteranLevel veteranLevel = VeteranLevel::None;
  std::optional<LimboData> limboData;
  std::string debugLabel;
  bool warpedOut = false;

  // Called only once all checks and trait restores have succeeded, since it overwrites without
  // testing anything.
  void applyTo(Techno& t) const {
    t.owner = owner;
    t.explodes = explodes;
    t.radarInvisible = radarInvisible;
    t.c4 = c4;
    t.crusher = crusher;
    t.defaultToGuardArea = defaultToGuardArea;
    t.guardMode = guardMode;
    t.guardArea = guardArea;
    t.purchaseValue = purchaseValue;
    t.sight = sight;
    t.veteranLevel = veteranLevel;
    t.limboData = limboData;
    t.debugLabel = debugLabel;
    t.warpedOut = warpedOut;
  }
};

TechnoValues readTechno(const Reader& t, const ObjectStateWorld& world) {
  TechnoValues v;
  // -1 means unowned. An index of 0 or more must resolve: a player that cannot be found is an
  // error, never a silent loss of the owner.
  const int ownerIndex = t.integer("owner", -1, 1e6);
  if (ownerIndex >= 0) {
    v.owner = world.playerAt ? world.playerAt(ownerIndex) : nullptr;
    if (!v.owner) {
      throw std::invalid_argument("Cannot restore game object state: player " + std::to_string(ownerIndex) +
                                  " does not exist");
    }
  }
  v.explodes = t.boolean("explodes");
  v.radarInvisible = t.boolean("radarInvisible");
  v.c4 = t.boolean("c4");
  v.crusher = t.boolean("crusher");
  v.defaultToGuardArea = t.boolean("defaultToGuardArea");
  v.guardMode = t.boolean("guardMode");
  v.guardArea = resolveCell(t, "guardArea", world, true);
  v.purchaseValue = t.number("purchaseValue");
  v.sight = t.number("sight", 0, 1e6);
  // The range check comes before the cast, so a stored 3 is refused instead of being cast to a
  // level.
  v.veteranLevel = static_cast<VeteranLevel>(t.integer("veteranLevel", 0, 2));
  if (!t.isNull("limboData")) {
    const Reader limbo = t.object("limboData");
    LimboData data;
    data.selected = limbo.boolean("selected");
    if (!limbo.isNull("controlGroup")) data.controlGroup = limbo.integer("controlGroup", 0, 1e6);
    data.inTransport = limbo.boolean("inTransport");
    v.limboData = data;
  }
  v.debugLabel = t.string("debugLabel");
  v.warpedOut = t.boolean("warpedOut");
  return v;
}

}  // namespace

StateValue captureObjectState(const GameObject& obj) {
  StateValue::Object m;
  m.emplace_back("version", num(kVersion));
  m.emplace_back("id", num(obj.id));
  m.emplace_back("type", num(static_cast<double>(obj.type)));
  m.emplace_back("name", text(obj.name));
  StateValue::Object position;
  position.emplace_back("tile", cellOf(obj.position.tile));
  position.emplace_back("offsetX", num(obj.position.getTileOffset().x));
  position.emplace_back("offsetY", num(obj.position.getTileOffset().y));
  position.emplace_back("subCell", num(obj.position.desiredSubCell));
  position.emplace_back("tileElevation", num(obj.position.tileElevation()));
  const auto& height = obj.position.absoluteWorldHeight();
  position.emplace_back("absoluteWorldHeight", height ? num(*height) : StateValue{});
  m.emplace_back("position", StateValue{std::move(position)});
  m.emplace_back("isSpawned", flag(obj.isSpawned));
  m.emplace_back("isDestroyed", flag(obj.isDestroyed));
  m.emplace_back("isDisposed", flag(obj.isDisposed));
  m.emplace_back("isCrashing", flag(obj.isCrashing));
  m.emplace_back("deathType", num(static_cast<double>(obj.deathType)));
  // Written for technos only; restoreObjectState asks for it under the same condition.
  if (obj.isTechno()) m.emplace_back("techno", StateValue{technoState(static_cast<const Techno&>(obj))});
  m.emplace_back("kind", StateValue{kindState(obj)});
  StateValue::Array traits;
  // Each entry carries the trait's name beside its state so that restoring can detect a different
  // trait set.
  for (const StatefulTrait* trait : statefulTraits(obj)) {
    StateValue::Object entry;
    entry.emplace_back("name", text(std::string(trait->stateName())));
    entry.emplace_back("state", trait->captureState());
    traits.push_back(StateValue{std::move(entry)});
  }
  m.emplace_back("traits", StateValue{std::move(traits)});
  return StateValue{std::move(m)};
}

// Fills an existing object and itself adds or removes no traits, so the caller needs an object
// with the same id, type, name and stateful traits as the one captured. Its own checks throw
// std::invalid_argument; an error thrown by a trait passes through after the rollback.
void restoreObjectState(GameObject& obj, const StateValue& state, const ObjectStateWorld& world) {
  const Reader r(state, "");
  const StateValue& version = r.member("version");
  // Checked before the other members, so a record of another version is reported as such and not
  // as a missing field.
  if (!version.isNumber() || std::get<double>(version.value) != kVersion) {
    throw std::invalid_argument(
        "Unsupported game object state version: " +
        (version.isNumber() ? numberToString(std::get<double>(version.value)) : version.toJson()));
  }
  // The identity is compared, not assigned: a record saved from id 7 is refused by an object with
  // id 8.
  if (r.number("id") != obj.id) invalid("id");
  if (r.number("type") != static_cast<double>(obj.type)) invalid("type");
  if (r.string("name") != obj.name) invalid("name");

  Parsed p;
  const Reader position = r.object("position");
  p.tile = resolveCell(position, "tile", world, true);
  p.offset = {position.number("offsetX", 0, 256), position.number("offsetY", 0, 256)};
  p.subCell = position.integer("subCell", 0, 4);
  p.tileElevation = position.number("tileElevation");
  if (!position.isNull("absoluteWorldHeight")) p.absoluteHeight = position.number("absoluteWorldHeight");
  p.isSpawned = r.boolean("isSpawned");
  p.isDestroyed = r.boolean("isDestroyed");
  p.isDisposed = r.boolean("isDisposed");
  p.isCrashing = r.boolean("isCrashing");
  p.deathType = static_cast<DeathType>(r.integer("deathType", 0, 5));

  // Stays empty for objects that are not technos, which later decides whether applyTo runs.
  std::optional<TechnoValues> techno;
  if (obj.isTechno()) techno = readTechno(r.object("techno"), world);

  const Reader k = r.object("kind");
  // Each branch reads its values at once but defers the assignments to a closure. The closures
  // hold the values by copy and the object by reference, which works because they run before this
  // function returns.
  std::vector<std::function<void()>> applyKind;
  if (obj.isUnit()) {
    auto& u = static_cast<Unit&>(obj);
    const double direction = k.number("direction");
    const bool onBridge = k.boolean("onBridge");
    const auto zone = static_cast<ZoneType>(k.integer("zone", 0, 2));
    const bool isFiring = k.boolean("isFiring");
    // Braced initialisers are evaluated left to right, so with several bad members the first one
    // in this order is reported.
    const CrateBonuses bonuses{k.number("firepower"), k.number("armor"), k.number("speed")};
    applyKind.push_back([&u, direction, onBridge, zone, isFiring, bonuses] {
      u.direction = direction;
      u.onBridge = onBridge;
      u.zone = zone;
      u.isFiring = isFiring;
      u.crateBonuses = bonuses;
    });
  }
  if (obj.isInfantry()) {
    auto& i = static_cast<Infantry&>(obj);
    const auto stance = static_cast<StanceType>(k.integer("stance", 0, 5));
    const bool panicked = k.boolean("isPanicked");
    const auto death = static_cast<InfDeathType>(k.integer("infDeathType", 0, 10));
    applyKind.push_back([&i, stance, panicked, death] {
      i.stance = stance;
      i.isPanicked = panicked;
      i.infDeathType = death;
    });
  } else if (obj.isVehicle()) {
    auto& v = static_cast<Vehicle&>(obj);
    const double spin = k.number("spinVelocity");
    const int turret = k.integer("turretNo", 0, 1e6);
    const bool sinker = k.boolean("isSinker");
    const double rocking = k.number("rocking");
    applyKind.push_back([&v, spin, turret, sinker, rocking] {
      v.spinVelocity = spin;
      v.turretNo = turret;
      v.isSinker = sinker;
      v.rocking = rocking;
    });
  } else if (obj.isAircraft()) {
    auto& a = static_cast<Aircraft&>(obj);
    const double pitch = k.number("pitch"), roll = k.number("roll");
    applyKind.push_back([&a, pitch, roll] {
      a.pitch = pitch;
      a.roll = roll;
    });
  } else if (obj.isBuilding()) {
    auto& b = static_cast<Building&>(obj);
    const double direction = k.number("direction");
    const auto status = static_cast<BuildStatus>(k.integer("buildStatus", 0, 2));
    // Resolved now, not in the closure, because a cell that does not exist throws.
    Tile* centre = resolveCell(k, "centerTile", world, true);
    applyKind.push_back([&b, direction, status, centre] {
      b.direction = direction;
      b.buildStatus = status;
      b.centerTile = centre;
    });
  } else if (obj.isOverlay()) {
    auto& o = static_cast<Overlay&>(obj);
    const int value = k.integer("value", -1e6, 1e6);
    applyKind.push_back([&o, value] { o.value = value; });
  }

  // Traits: the same stateful traits in the same order.
  const StateValue& traitsValue = r.member("traits");
  if (!traitsValue.isArray()) invalid("traits");
  const auto& entries = std::get<StateValue::Array>(traitsValue.value);
  const std::vector<StatefulTrait*> traits = statefulTraits(obj);
  // Pairing is by position, so the counts must agree before names are compared.
  if (entries.size() != traits.size()) invalid("traits");
  for (std::size_t i = 0; i < traits.size(); ++i) {
    const Reader entry(entries[i], "traits[" + std::to_string(i) + "]");
    if (entry.string("name") != traits[i]->stateName()) {
      invalid("traits[" + std::to_string(i) + "] (expected " + std::string(traits[i]->stateName()) + ")");
    }
    entry.member("state");  // refused here, before any trait has been touched
  }
  // A trait checks its own record as it restores it; keep what each had so a
  // refusal halfway leaves them all as they were.
  std::vector<StateValue> before;
  before.reserve(traits.size());
  for (const StatefulTrait* trait : traits) before.push_back(trait->captureState());
  // Declared outside the try so that the handler knows how many traits were already changed.
  std::size_t restored = 0;
  try {
    // The pointer from member is dereferenced without a test because the loop above refused
    // entries that lack "state".
    for (; restored < traits.size(); ++restored) traits[restored]->restoreState(*entries[restored].member("state"));
  } catch (...) {
    // If the trait at index 2 refuses, traits 0 and 1 get their earlier state back. The refusing
    // trait is not reset here, so its restoreState has to check before it changes anything.
    for (std::size_t i = 0; i < restored; ++i) traits[i]->restoreState(before[i]);
    throw;
  }

  if (techno) techno->applyTo(static_cast<Techno&>(obj));
  for (const auto& apply : applyKind) apply();
  obj.isSpawned = p.isSpawned;
  obj.isDestroyed = p.isDestroyed;
  obj.isDisposed = p.isDisposed;
  obj.isCrashing = p.isCrashing;
  obj.deathType = p.deathType;
  // A record without a tile leaves the object's position as it is; the offsets and heights read
  // with it are checked but not used.
  if (p.tile) obj.position.restore(*p.tile, p.offset, p.subCell, p.tileElevation, p.absoluteHeight);
}

}  // namespace kestrum::sim
