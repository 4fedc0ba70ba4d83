#include "sim/players/player.h"

#include <stdexcept>
#include <utility>

namespace kestrum::sim {

std::string aiPlayerName(int index) { return "@@AI" + std::to_string(index + 1) + "@@"; }

Player::Player(PlayerSetup setup) : setup_(std::move(setup)) {}

void Player::setCredits(double credits) {
  if (!(credits >= 0)) throw std::out_of_range("Can't set credits to a negative value");
  credits_ = credits;
}

}  // namespace kestrum::sim
