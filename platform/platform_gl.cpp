// GL entry-point lookup through GLX, apart from the rest of the platform
// layer: only the programs that open a window link it.
#include "platform/platform.h"

#include <GL/glx.h>

void* platformGetProcAddress(const char* name)
{
    return (void*)glXGetProcAddressARB((const GLubyte*)name);
}
