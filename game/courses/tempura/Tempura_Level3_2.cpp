/*
 * Hands the name Tempura_Level3_2 to SliceScreen and adds nothing else.
 */
#include "courses/tempura/Tempura_Level3_2.h"

Tempura_Level3_2::Tempura_Level3_2() : SliceScreen("Tempura_Level3_2") {}
