// GameConfig.h: what the host tells the game about its surroundings before launch. Engine
// thread only; the defaults are a phone's.
#pragma once

#include <string>

struct GameConfig {
    // Act as if the device had no connection, whatever the Java side says.
    bool offline = false;
    // Base URL of the promotions web service (--web-service); empty: none, and every request
    // fails at once without touching the network.
    std::string webService;
};

extern GameConfig gameConfig;
