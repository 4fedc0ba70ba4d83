/*
 * Checks how a player list numbers, filters and looks up its players, and how a player guards its
 * credits. Most tests start from a fresh Match, whose creation order fixes the indexes the
 * expectations rely on, so changing that order changes the expected values throughout. Failures
 * are compared as message text through errorOf, with separate type checks where callers may depend
 * on the exception class.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/ini/ini_file.h"
#include "data/rules/rules.h"
#include "gamegen/writers/rules_writer.h"
#include "sim/players/player_list.h"

using kestrum::data::IniFile;
using kestrum::data::Rules;
using kestrum::sim::Player;
using kestrum::sim::PlayerList;
using kestrum::sim::PlayerNotFoundError;
using kestrum::sim::PlayerSetup;
namespace sim = kestrum::sim;

namespace {

// A call that does not throw yields a sentinel text, so a missing exception shows up as a failed
// comparison instead of passing unnoticed.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Two humans, an observer, an AI and the neutral player, as a skirmish
// creates them, on the generated game's countries.
struct Match {
  // Declared before players because the setups point at countries inside it: members are destroyed
  // in reverse order, so the players go first.
  Rules rules{IniFile::fromText(kestrum::gamegen::generatedRulesIni(true))};
  PlayerList players;

  Player& add(std::string name, const char* country, bool ai = false, bool neutral = false) {
    PlayerSetup setup;
    setup.name = std::move(name);
    // A null country is what makes Watcher an observer; getCountry is not called for it.
    setup.country = country ? &rules.getCountry(country) : nullptr;
    setup.isAi = ai;
    setup.isNeutral = neutral;
    // The list takes ownership, and the returned reference is to the player it now holds.
    return players.add(std::make_unique<Player>(std::move(setup)));
  }

  Match() {
    add("Ann", "Avalon");
    add("Ben", "Corvin");
    add("Watcher", nullptr);
    add(sim::aiPlayerName(0), "Dunmark", true);
    add(std::string(sim::kNeutralPlayerName), "Neutral", false, true);
  }
};

std::vector<std::string> names(const std::vector<Player*>& players) {
  std::vector<std::string> out;
  for (const Player* p : players) out.push_back(p->name());
  return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(PlayerList, IndexesAndFilteredViewsKeepCreationOrder) {
  Match m;
  EXPECT_EQ(sim::aiPlayerName(0), "@@AI1@@");
  EXPECT_EQ(m.players.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.players.getPlayerAt(i).playerListIndex(), i);
  EXPECT_EQ(m.players.getPlayerAt(3).country()->name, "Dunmark");
  EXPECT_EQ(names(m.players.getAll()), (Names{"Ann", "Ben", "Watcher", "@@AI1@@", "@@NEUTRAL@@"}));
  EXPECT_EQ(names(m.players.getCombatants()), (Names{"Ann", "Ben", "@@AI1@@"}));
  EXPECT_EQ(names(m.players.getNonNeutral()), (Names{"Ann", "Ben", "Watcher", "@@AI1@@"}));
  EXPECT_EQ(m.players.getCivilian()->name(), "@@NEUTRAL@@");
  EXPECT_TRUE(m.players.getPlayerAt(2).isObserver());

  // A defeated player stops being a combatant but keeps its place.
  m.players.getPlayerByName("Ben").defeated = true;
  EXPECT_EQ(names(m.players.getCombatants()), (Names{"Ann", "@@AI1@@"}));
  EXPECT_EQ(m.players.getPlayerNumber("Ben"), 1);
}

TEST(PlayerList, LookupFailuresSayWhatWasAsked) {
  Match m;
  EXPECT_EQ(errorOf([&] { m.players.getPlayerAt(5); }), "Player #5 out of bounds");
  EXPECT_EQ(errorOf([&] { m.players.getPlayerAt(-1); }), "Player #-1 out of bounds");
  // The index is passed as a fractional number and is neither rounded nor cut to 0.
  EXPECT_EQ(errorOf([&] { m.players.getPlayerAt(0.5); }), "Player #0.5 out of bounds");
  EXPECT_THROW(m.players.getPlayerAt(5), std::out_of_range);

  // Name lookup is case-sensitive, so "ann" does not find "Ann".
  EXPECT_EQ(errorOf([&] { m.players.getPlayerByName("ann"); }), "Player with name \"ann\" not found");
  EXPECT_THROW(m.players.getPlayerByName("Zed"), PlayerNotFoundError);
  EXPECT_EQ(errorOf([&] { m.players.getPlayerNumber("Zed"); }), "Player Zed not found");
  EXPECT_THROW(m.players.getPlayerNumber("Zed"), PlayerNotFoundError);

  // This second Ann gets index 5. Lookup by name now refuses to choose, while the number lookup
  // still answers 0.
  m.add("Ann", "Borealis");
  EXPECT_EQ(errorOf([&] { m.players.getPlayerByName("Ann"); }),
            "Player name \"Ann\" is ambiguous; use PlayerList index");
  EXPECT_EQ(m.players.getPlayerNumber("Ann"), 0);  // the first of that name
}

TEST(Player, CreditsNeverGoNegative) {
  Match m;
  Player& ann = m.players.getPlayerAt(0);
  ann.setCredits(1000);
  EXPECT_EQ(errorOf([&] { ann.setCredits(-1); }), "Can't set credits to a negative value");
  // NaN compares false with everything, so a bare "less than zero" test would let it through.
  EXPECT_THROW(ann.setCredits(std::nan("")), std::out_of_range);
  // Both refused calls must leave the earlier 1000 in place.
  EXPECT_EQ(ann.credits(), 1000);
  ann.setCredits(0);
  EXPECT_EQ(ann.credits(), 0);
}

TEST(PlayerList, NoNeutralPlayerMeansNoCivilian) {
  PlayerList empty;
  EXPECT_EQ(empty.getCivilian(), nullptr);
  EXPECT_EQ(errorOf([&] { empty.getPlayerAt(0); }), "Player #0 out of bounds");
}
