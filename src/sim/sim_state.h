// Everything the cart simulation owns: the carts, the item pool and the random generator.
#pragma once

#include <cstdint>

#include "sim/cart.h"
#include "sim/item.h"

// state = state * 214013 + 2531011 mod 2^32; a draw is bits 16..30 of the new state.
struct RandomGenerator {
    uint32_t state;
};

struct SimState {
    Cart carts[kCartCount];
    int32_t playerCart;
    Item items[kItemCount];
    RandomGenerator random;
};
