// Palette rotation: the colour table moves by one entry and the finished
// rows are drawn again with it, without computing them again. Main thread.
#include <GL/glut.h>

#include "compute/compute.h"
#include "input/input.h"
#include "palette/palette.h"
#include "render/render.h"
#include "state/app_state.h"

void rotatePalette(int direction)
{
    if (app.palette)
        rotatePaletteTable(app.palette, direction);
    const int rows = bufferedRows();
    for (int r = 0; r < rows; ++r) {
        if (app.iterationBuffer->isRowDone(r))
            drawRow(r, app.computeMode);
    }
    // Drawn into the front buffer the rows reach the screen only when flushed.
    if (app.doubleBuffered)
        glutSwapBuffers();
    else
        glFlush();
}
