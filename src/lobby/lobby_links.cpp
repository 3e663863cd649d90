/*
 * Looks screens up in one shared set of links, treating an entry without an opener as missing.
 */
#include "lobby/lobby_links.h"

namespace fh {

LobbyLinks& LobbyLinks::Get() {
    static LobbyLinks links;
    return links;
}

const LobbyScreen* LobbyLinks::Screen(const std::string& name) const {
    auto it = screens.find(name);
    return it != screens.end() && it->second.open ? &it->second : nullptr;
}

}  // namespace fh
