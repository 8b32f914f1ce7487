/*
 * Hands the name Tempura_Level3_4 to SliceScreen and adds nothing else.
 */
#include "courses/tempura/Tempura_Level3_4.h"

Tempura_Level3_4::Tempura_Level3_4() : SliceScreen("Tempura_Level3_4") {}
