// A headless file that reaches into the window: the check must refuse it.
#include "window/sdl_view.h"
