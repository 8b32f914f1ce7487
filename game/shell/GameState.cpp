/*
 * Gives the shared globals their starting values and supplies two helpers: one reports the globals
 * by name, the other builds settings keys for video locks. The values are constants, so they are
 * in place before static initialisers that run code.
 */
#include "shell/GameState.h"

#include <cstdio>

int RingIndex = 0;
int AlertIndexEx = 0;
int AlertIndex_MoreGame = 0;
int AlertIndex = 0;
int indexScene = 0;
int deviceOrientation = 0;
int FoodIndex = 4;
int LevelNumber = 0;
int SelectedTempuraFood = 1;
int WhichFood = 1;
int requestVideoItemIndex = 1;
bool AdManage = false;
bool IsBannerShow = false;
bool isAvail = false;
bool isLoadMoreGames = false;

bool isSplash = true;
int isWebPosterLoaded = 3;
int loadingScreenTag = 0;
int BannerNo = 1;
int BannerSec = 0;
int WhichGame = 0;
int isLoadedAllImageFromServer = 0;

// Copies the values at the moment of the call, so later writes do not show in a returned list. The
// list is kept by hand: a new global appears in the report only when it is added here.
std::vector<std::pair<std::string, GameStateValue>> gameStateSnapshot() {
    return {
        {"RingIndex", RingIndex},
        {"AlertIndexEx", AlertIndexEx},
        {"AlertIndex_MoreGame", AlertIndex_MoreGame},
        {"AlertIndex", AlertIndex},
        {"indexScene", indexScene},
        {"deviceOrientation", deviceOrientation},
        {"FoodIndex", FoodIndex},
        {"LevelNumber", LevelNumber},
        {"SelectedTempuraFood", SelectedTempuraFood},
        {"WhichFood", WhichFood},
        {"requestVideoItemIndex", requestVideoItemIndex},
        {"AdManage", AdManage},
        {"IsBannerShow", IsBannerShow},
        {"isAvail", isAvail},
        {"isLoadMoreGames", isLoadMoreGames},
        {"isSplash", isSplash},
        {"isWebPosterLoaded", isWebPosterLoaded},
        {"loadingScreenTag", loadingScreenTag},
        {"BannerNo", BannerNo},
        {"BannerSec", BannerSec},
        {"WhichGame", WhichGame},
        {"isLoadedAllImageFromServer", isLoadedAllImageFromServer},
    };
}

// Id 7 gives "V4VC_PlayVideo7". The prefix is 14 characters and a 32-bit int needs at most 11, so
// with the terminator 26 of the 32 bytes suffice.
std::string videoLockKey(int id) {
    char key[32];
    std::snprintf(key, sizeof key, "V4VC_PlayVideo%d", id);
    return key;
}
