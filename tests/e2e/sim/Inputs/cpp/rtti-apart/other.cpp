// Defines the key functions of Animal, Dog and Bird: their tables and
// records are this unit's.
#include "animal.h"

int Animal::legs() const { return 0; }
int Dog::legs() const { return 4; }
int Bird::legs() const { return 2; }

static Dog dog;
static Bird bird;

Animal *make_dog() { return &dog; }
Animal *make_bird() { return &bird; }
