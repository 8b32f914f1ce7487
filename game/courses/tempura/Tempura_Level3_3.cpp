/*
 * Hands the name Tempura_Level3_3 to SliceScreen and adds nothing else.
 */
#include "courses/tempura/Tempura_Level3_3.h"

Tempura_Level3_3::Tempura_Level3_3() : SliceScreen("Tempura_Level3_3") {}
