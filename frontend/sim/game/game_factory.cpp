/*
 * Builds a ready match from shared, read-only content and a set of options. Data flows one way:
 * the merged rules feed the option limits and the map model, both go into the Game, and the
 * players are then created from the Game's own rules. Helpers return null for what is merely
 * absent, such as an observer's country, and throw for a choice that cannot be honoured, which
 * abandons the half-built Game. The same content can serve several matches, so whatever a match
 * changes is cloned first.
 */
#include "sim/game/game_factory.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/game_path.h"
#include "base/js_number.h"
#include "base/text/lower_case.h"
#include "data/ini/game_modes.h"
#include "data/ini/match_rules.h"
#include "data/maps/map_file.h"
#include "data/match/match_content.h"
#include "data/rules/rules.h"
#include "sim/game/game_internals.h"
#include "sim/game/lobby_choices.h"
#include "sim/game/whole_number.h"
#include "sim/game/world_traits.h"

namespace kestrum::sim {

namespace {

// The game mode of the options; data::GameModeError as for an unknown id.
const data::GameMode& gameModeOf(const data::GameModes& modes, double id) {
  // Ids arrive as doubles; one that is not a whole int, such as 1.5, fails like an unknown id
  // instead of being truncated to another mode.
  const auto whole = wholeInt(id);
  if (!whole) throw data::GameModeError("No game mode found with id " + numberToString(id));
  return modes.getById(*whole);
}

// The question to ask before gameModeOf when an unknown id is acceptable: missing modes or a
// fractional id give false, not an exception.
bool hasGameMode(const data::GameModes* modes, double id) {
  const auto whole = wholeInt(id);
  return modes && whole && modes->hasId(*whole);
}

// Looks the file up under its lower-cased name, and gives nullptr if the content has none. The
// content keeps ownership, so the pointer must not outlive it.
const data::IniFile* matchRulesFile(const data::MatchContent& content, const std::string& name) {
  const auto* found = content.matchRulesFiles.find(toLowerCaseJs(name));
  return found ? found->get() : nullptr;
}

// Outside the campaign, and when the content has game modes, an unknown mode id throws here,
// before anything else of the match is built.
data::IniFile mergedRules(const data::MatchContent& content, const data::MapFile& map, const GameOptions& options,
                          bool campaign) {
  const data::IniFile* modeRules = nullptr;
  if (!campaign && content.mpModes) {
    const data::GameMode& mode = gameModeOf(*content.mpModes, options.gameMode);
    modeRules = matchRulesFile(content, mode.rulesOverride);
  }
  std::vector<const data::IniFile*> mixins;
  if (options.noDogEngiKills) mixins.push_back(matchRulesFile(content, data::mixinRulesFileName("NoDogEngiKills")));
  return data::buildMatchRules(*content.rules, modeRules, mixins, &map);
}

// The upper bound is applied last and wins if the two contradict each other. Rounding down comes
// after both: 7.9 with a maximum of 6 gives 6, and 3.7 within the bounds gives 3.
double clampTo(double value, std::optional<double> low, std::optional<double> high) {
  if (low && value < *low) value = *low;
  if (high && value > *high) value = *high;
  return std::floor(value);
}

void clampOptions(GameOptions& options, const data::MpDialogSettings& settings) {
  options.credits = clampTo(options.credits, settings.minMoney, settings.maxMoney);
  options.gameSpeed = clampTo(options.gameSpeed, 0.0, 6.0);
  options.unitCount = clampTo(options.unitCount, settings.minUnitCount, settings.maxUnitCount);
}

// Guards against a random marker that survived resolveLobbyChoices; used as an index it would pick
// nothing meaningful.
void requireResolved(double value, const char* what) {
  if (value == kRandomChoice)
    throw std::runtime_error(std::string("Random ") + what + " should have been resolved by now");
}

// The observer marker is tested first because it is no index and would fail the range check. The
// floor test then refuses a fractional index such as 1.5, which the cast would turn into 1.
const data::CountryRules* countryOf(const data::Rules& rules, double countryId) {
  if (countryId == kObserverCountry) return nullptr;
  requireResolved(countryId, "country");
  const auto countries = rules.getMultiplayerCountries();
  if (!(countryId >= 0 && countryId < static_cast<double>(countries.size())) || std::floor(countryId) != countryId) {
    throw std::runtime_error("Unknown multiplayer country index \"" + numberToString(countryId) + "\"");
  }
  return countries[static_cast<std::size_t>(countryId)];
}

PlayerSetup entrySetup(const data::Rules& rules, std::string name, double countryId, double colorId, double startPos) {
  PlayerSetup setup;
  setup.name = std::move(name);
  setup.country = countryOf(rules, countryId);
  // An observer has no country, and its colour and start location may stay unresolved.
  if (setup.country) {
    requireResolved(colorId, "color");
    requireResolved(startPos, "start location");
  }
  setup.color = colorId;
  setup.startLocation = startPos;
  return setup;
}

LobbyChoiceInputs lobbyInputs(const data::Rules& rules, const data::MapFile& map) {
  LobbyChoiceInputs inputs;
  inputs.colorCount = static_cast<int>(rules.getMultiplayerColors().size());
  // The weights keep the order of getMultiplayerCountries, the same list countryOf indexes, so
  // position i means the same country in both.
  for (const auto* country : rules.getMultiplayerCountries())
    inputs.countryWeights.push_back(country->randomSelectionWeight);
  for (const auto& cell : map.startingLocations) inputs.startPositions.push_back({double(cell.rx), double(cell.ry)});
  return inputs;
}

void createSkirmishPlayers(Game& game, GameOptions& options, const data::MapFile& map) {
  const data::Rules& rules = game.rules();
  Prng choices = Prng::factory(game.id, game.startTimestamp);
  // Choices have to be resolved before entrySetup, which throws on a random marker. The Game was
  // constructed with a copy of the unresolved options, so the resolved ones are stored in it
  // again.
  resolveLobbyChoices(options, lobbyInputs(rules, map), choices);
  game.gameOpts = options;

  auto& teams = GameInternals::lobbyTeams(game);
  for (const auto& human : options.humanPlayers) {
    auto setup = entrySetup(rules, human.name, human.countryId, human.colorId, human.startPos);
    Player& player = game.addPlayer(std::make_unique<Player>(std::move(setup)));
    teams.push_back({&player, human.teamId});
  }
  // The name comes from the slot, not from a running count: with slot 0 empty and slot 1 taken,
  // the only AI player is still named for slot 1.
  for (std::size_t slot = 0; slot < options.aiPlayers.size(); ++slot) {
    const auto& ai = options.aiPlayers[slot];
    if (!ai) continue;
    auto setup =
        entrySetup(rules, Game::getAiPlayerName(static_cast<int>(slot)), ai->countryId, ai->colorId, ai->startPos);
    setup.isAi = true;
    setup.aiDifficulty = static_cast<double>(ai->difficulty);
    Player& player = game.addPlayer(std::make_unique<Player>(std::move(setup)));
    teams.push_back({&player, ai->teamId});
  }
}

void createCampaignPlayers(Game& game, const data::MapFile& map) {
  const data::Rules& rules = game.rules();
  const auto colors = rules.getMultiplayerColors();
  for (const auto& house : map.houses) {
    PlayerSetup setup;
    setup.name = house.name;
    // A house without a country of its own uses its name as the country name.
    setup.country = &rules.getCountry(house.country.empty() ? house.name : house.country);
    setup.isAi = !house.playerControl;
    // Colours are matched by name, ignoring case. Without a match the colour keeps its default;
    // with several the last one wins.
    for (std::size_t i = 0; i < colors.size(); ++i)
      if (equalsIgnoreCase(colors[i].name, house.color)) setup.color = static_cast<double>(i);
    Player& player = game.addPlayer(std::make_unique<Player>(std::move(setup)));
    if (house.credits) GameInternals::campaignCredits(game).push_back({&player, *house.credits});
  }
  // The houses' own alliances.
  for (const auto& house : map.houses) {
    Player& player = game.getPlayerByName(house.name);
    for (const auto& ally : house.allies) {
      if (equalsIgnoreCase(ally, house.name) || equalsIgnoreCase(ally, "none")) continue;
      // An ally name that matches no player is passed over without an error.
      for (Player* other : game.getAllPlayers())
        if (equalsIgnoreCase(other->name(), ally)) game.alliances.forceAlliance(player, *other);
    }
  }
}

void configureCampaign(Game& game, const data::MapFile& map) {
  game.campaignMode = true;
  game.nextScenario = map.basic.nextScenario;
  game.altNextScenario = map.basic.altNextScenario;
  game.endOfGame = map.basic.endOfGame;
  game.skipScore = map.basic.skipScore;
  game.oneTimeOnly = map.basic.oneTimeOnly;
  game.ignoreGlobalAITriggers = map.basic.ignoreGlobalAITriggers;
}

}  // namespace

std::unique_ptr<Game> createGame(std::shared_ptr<const data::MatchContent> content, GameOptions options, std::string id,
                                 double timestamp, GameCreateOptions create) {
  if (!content || !content->map) throw std::runtime_error("The match content has no map");
  if (!content->theater) throw std::runtime_error("The match content has no theater");
  const data::MapFile& map = *content->map;

  // 1. Rules and art of the match.
  auto rules = std::make_unique<data::Rules>(mergedRules(*content, map, options, create.campaign));
  if (const auto* flags = map.getSection("SpecialFlags")) rules->applySpecialFlags(*flags);
  // The content is shared and const, so the map's art overrides are merged into a clone.
  auto art = std::make_shared<data::IniFile>(content->art->clone());
  if (map.artOverrides) art->mergeWith(*map.artOverrides);
  if (!create.campaign) clampOptions(options, rules->mpDialogSettings);

  // 2. The map model, with its own generator.
  auto mapRandom = std::make_shared<Prng>(Prng::factory(id, timestamp));
  const MapRandomInt randomInt = [mapRandom](std::int32_t min, std::int32_t max) {
    return static_cast<std::int32_t>(mapRandom->generateRandomInt(min, max));
  };
  // The map model is given the rules object itself; moving the unique_ptr into the Game later does
  // not relocate that object.
  auto gameMap = std::make_unique<GameMap>(content->map, *content->theater, *rules, randomInt);

  // 3. The Game and its world.
  const data::GameModeType modeType = hasGameMode(content->mpModes.get(), options.gameMode)
                                          ? gameModeOf(*content->mpModes, options.gameMode).type
                                          : data::GameModeType::Battle;
  // The options are copied, not moved, because createSkirmishPlayers still resolves and reads
  // them.
  auto game = std::make_unique<Game>(std::move(id), timestamp, options, content, std::move(rules), std::move(art),
                                     std::move(gameMap));
  game->gameModeType = modeType;
  GameInternals::createParts(*game);
  if (create.campaign) configureCampaign(*game, map);
  addWorldTraits(*game, create.singlePlayer);

  // 4. Players, the neutral player last.
  if (create.campaign) {
    createCampaignPlayers(*game, map);
  } else {
    createSkirmishPlayers(*game, options, map);
  }
  PlayerSetup neutral;
  neutral.name = std::string(kNeutralPlayerName);
  neutral.country = &game->rules().getNeutralCountry();
  neutral.isNeutral = true;
  game->addPlayer(std::make_unique<Player>(std::move(neutral)));
  game->fixedAlliance = map.specialFlags.fixedAlliance;
  game->alliances.setFixedAlliance(map.specialFlags.fixedAlliance);
  GameInternals::setStartingPlayerCount(*game, create.campaign);
  return game;
}

GameOptions lobbyDefaults(const data::MatchContent& content, const data::MapFile& map, std::string mapName,
                          double gameMode) {
  // Built from a clone, so reading the defaults leaves the content's rules as they are.
  const data::Rules base(content.rules->clone());
  data::MpDialogSettings settings = base.mpDialogSettings;
  if (hasGameMode(content.mpModes.get(), gameMode)) {
    const auto& mode = gameModeOf(*content.mpModes, gameMode).mpDialogSettings;
    // Copies a mode's setting only if the mode has one; otherwise the base rules' value stands.
    auto over = [](auto& into, const auto& from) {
      if (from) into = from;
    };
    over(settings.money, mode.money);
    over(settings.unitCount, mode.unitCount);
    over(settings.gameSpeed, mode.gameSpeed);
    over(settings.crates, mode.crates);
    over(settings.shortGame, mode.shortGame);
    over(settings.superWeapons, mode.superWeapons);
    over(settings.mcvRedeploys, mode.mcvRedeploys);
    over(settings.bridgeDestruction, mode.bridgeDestruction);
    over(settings.multiEngineer, mode.multiEngineer);
  }
  GameOptions options;
  options.gameMode = gameMode;
  // A setting that neither the mode nor the rules give leaves the default of GameOptions in place.
  if (settings.money) options.credits = *settings.money;
  if (settings.unitCount) options.unitCount = *settings.unitCount;
  if (settings.gameSpeed) options.gameSpeed = *settings.gameSpeed;
  if (settings.crates) options.cratesAppear = *settings.crates;
  if (settings.shortGame) options.shortGame = *settings.shortGame;
  if (settings.superWeapons) options.superWeapons = *settings.superWeapons;
  if (settings.mcvRedeploys) options.mcvRepacks = *settings.mcvRedeploys;
  if (settings.bridgeDestruction) options.destroyableBridges = *settings.bridgeDestruction;
  if (settings.multiEngineer) options.multiEngineer = *settings.multiEngineer;
  options.mapName = std::move(mapName);
  if (const auto* basic = map.getSection("Basic")) options.mapTitle = basic->getString("Name");
  options.maxSlots = static_cast<double>(map.startingLocations.size());
  return options;
}

// One pass serves both preferences: with a bot, an observer and a playing human in that order, the
// observer is remembered but the human is returned.
Player* defaultLocalPlayer(Game& game) {
  Player* firstHuman = nullptr;
  for (Player* player : game.getAllPlayers()) {
    if (player->isAi() || player->isNeutral()) continue;
    if (!player->isObserver()) return player;
    if (!firstHuman) firstHuman = player;
  }
  return firstHuman;
}

}  // namespace kestrum::sim
