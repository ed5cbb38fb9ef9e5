// The colour table shared by the explorer and vexa_render: PaletteEntries
// RGB triples, entry i the colour of count i, made by triangle waves from
// the first colour; and its rotation by one entry, as keys * and / turn it.
#pragma once

#include <cstdint>

#include "state/app_state.h"

// The colour of count 0 in a table as start-up makes it.
constexpr uint8_t PaletteFirstRed = 70, PaletteFirstGreen = 50, PaletteFirstBlue = 200;

// Writes `count` triples into `table`: each channel runs a triangle wave,
// turning back when it passes 240.
void fillPaletteTable(uint8_t* table, int count, uint8_t red, uint8_t green, uint8_t blue);

// Moves the table of PaletteEntries colours by one entry: direction > 0 gives
// each count the colour of the next lower one (the last wraps to entry 0),
// direction < 0 the next higher one (entry 0 wraps to the last).
void rotatePaletteTable(uint8_t* table, int direction);

// Turns the table as `presses` presses of * would (negative: of /), at once.
void turnPaletteTable(uint8_t* table, int presses);
