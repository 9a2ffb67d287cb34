// A game package plugin whose registration fails: the searcher must report it and go on.
#include <stdexcept>

#include "game/GamePackages.h"

namespace {

void registerNothing(playdock::GamePackage&) {
    throw std::runtime_error("registration exploded");
}

}  // namespace

PLAYDOCK_GAME_PLUGIN(registerNothing)
