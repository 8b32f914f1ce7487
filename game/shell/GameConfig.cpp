/*
 * Defines the process-wide configuration object, which starts with the header's defaults.
 */
#include "shell/GameConfig.h"

GameConfig gameConfig;
