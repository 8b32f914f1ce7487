/*
 * Hands the name Tempura_Level3_1 to SliceScreen and adds nothing else.
 */
#include "courses/tempura/Tempura_Level3_1.h"

Tempura_Level3_1::Tempura_Level3_1() : SliceScreen("Tempura_Level3_1") {}
