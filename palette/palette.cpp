// The colour table: each channel runs a triangle wave, turning back when it
// passes 240 (a step below 0 wraps above 240 and turns back the same way).
#include "palette/palette.h"

#include <algorithm>
#include <cstring>

namespace {

// Steps one channel; on passing 240 the direction flips and the stored value repeats.
void stepChannel(uint8_t* value, int* delta)
{
    *value = (uint8_t)(*value + *delta);
    if (*value > 240) {
        *delta = -*delta;
        *value = (uint8_t)(*value + *delta);
    }
}

constexpr size_t TableBytes = 3 * PaletteEntries;
constexpr size_t MovedBytes = TableBytes - 3;  // all entries but the one that wraps

}  // namespace

void fillPaletteTable(uint8_t* table, int count, uint8_t red, uint8_t green, uint8_t blue)
{
    uint8_t r = red, g = green, b = blue;
    int dR = 3, dG = 4, dB = -2;
    for (int i = 0; i < count; ++i) {
        table[3 * i] = r;
        table[3 * i + 1] = g;
        table[3 * i + 2] = b;
        stepChannel(&r, &dR);
        stepChannel(&g, &dG);
        stepChannel(&b, &dB);
    }
}

void rotatePaletteTable(uint8_t* table, int direction)
{
    uint8_t wrapped[3];
    if (direction < 0) {
        memcpy(wrapped, table, 3);
        memmove(table, table + 3, MovedBytes);
        memcpy(table + MovedBytes, wrapped, 3);
    } else if (direction > 0) {
        memcpy(wrapped, table + MovedBytes, 3);
        memmove(table + 3, table, MovedBytes);
        memcpy(table, wrapped, 3);
    }
}

void turnPaletteTable(uint8_t* table, int presses)
{
    // Each press of * gives count i the colour count i - 1 had.
    const int shift = ((presses % PaletteEntries) + PaletteEntries) % PaletteEntries;
    std::rotate(table, table + 3 * (PaletteEntries - shift), table + TableBytes);
}
