// The explorer's colour table in AppState, made once at start-up.
#include <cstdlib>

#include "app/app.h"
#include "palette/palette.h"

void buildPalette(int count, uint8_t red, uint8_t green, uint8_t blue)
{
    free(app.palette);
    app.palette = count > 0 ? (uint8_t*)malloc((size_t)count * 3) : nullptr;
    if (app.palette)
        fillPaletteTable(app.palette, count, red, green, blue);
}
