// GameState.h: the game's shared state. Screens never hold pointers to each other; whatever one
// hands to another, to a pop-up or to the Java side passes through these process-wide variables
// and the settings store. They are plain globals, read and written on the engine thread only
// (the natives hand their writes over to it).
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

// Pop-up hand-shake: a closing pop-up stores 20; the screen's periodic check stores 0.
extern int RingIndex;
// Kind of RingAlertExtra to build: 31 story board, 51 exit pop-up, 52 video offer, 53 social links.
extern int AlertIndexEx;
// 200 while the more-games list exists.
extern int AlertIndex_MoreGame;
// Web poster mode: 201 on the title, 202 on the final screen, 0 none.
extern int AlertIndex;
// 0 while the title is the current screen, 1 elsewhere.
extern int indexScene;
// 1 landscape, 2 portrait; set at launch.
extern int deviceOrientation;
// Dish: 1 sushi, 2 okonomiyaki, 3 tempura, 4 takoyaki.
extern int FoodIndex;
// Story card the next story board shows.
extern int LevelNumber;
// Tempura food: 1 brinjal, 2 carrot, 3 cucumber, 4 fish, 5 mushroom, 6 pepper.
extern int SelectedTempuraFood;
// Run of the sushi fish-and-avocado cutting screen: 1 fish, else avocado.
extern int WhichFood;
// Video lock id offered last.
extern int requestVideoItemIndex;
// true: this screen shows no banner.
extern bool AdManage;
// false: the advert network's banner is up; true: the strip shows the in-house banners.
extern bool IsBannerShow;
// The Java side has an advert ready.
extern bool isAvail;
// The more-games list and all its pictures are in memory.
extern bool isLoadMoreGames;

// Shell-only state.
extern bool isSplash;              // the title is up
extern int isWebPosterLoaded;      // 1 poster on the title, 2 closed or given up, 3 idle
extern int loadingScreenTag;       // tapped dish's tag until its first step opens
extern int BannerNo;               // in-house banner shown now, 1 to 3; also the game a tap opens
extern int BannerSec;              // tenths of a second in own mode since the last banner change
extern int WhichGame;              // step counter of the banner rotation
extern int isLoadedAllImageFromServer;  // 1 once the more-games pictures are all in memory

// The settings key of video lock id: "V4VC_PlayVideo%d" (true: the lock is open).
std::string videoLockKey(int id);

// Every shared variable by its name with its current value (the host's report).
using GameStateValue = std::variant<bool, int, std::string>;
std::vector<std::pair<std::string, GameStateValue>> gameStateSnapshot();
