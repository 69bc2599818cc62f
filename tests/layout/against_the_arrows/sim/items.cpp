// The simulation must never see SDL.
#include <SDL.h>
