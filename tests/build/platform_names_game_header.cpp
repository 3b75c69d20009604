// Must not compile: the platform layer's include root holds no game header.
#include "stage/stage.h"
