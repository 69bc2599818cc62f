// Putting a cart into the first free slot of the eight, at the start of a race.
#include "sim/start_grid.h"

#include "race/course.h"

int32_t placeCart(Game& game, float x, float y, float z, float heading, int driver) {
    // Exactly -1.0 is the "stand it on the ground" request; any other height, even another
    // negative one, is taken as given and the first driving step settles it.
    if (y == -1.0f) y = groundHeight(game.course, x, z, 0);

    for (int32_t slot = 0; slot < kCartCount; ++slot) {
        Cart& cart = game.sim.carts[slot];
        if (cart.active > 0) continue;
        cart = Cart{};
        cart.x = x;
        cart.y = y;
        cart.z = z;
        cart.heading = heading;
        cart.prevX = x;
        cart.prevY = y;
        cart.prevZ = z;
        cart.prevHeading = heading;
        cart.active = 1;
        cart.driver = static_cast<int8_t>(driver);
        cart.nextSector = 2;
        return slot;
    }
    return -1;
}
