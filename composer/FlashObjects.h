// The movie composer: the movie and the composer objects that turn
// themselves into tags.
#pragma once

#include "composer/FlashObject.h"
#include "composer/Movie.h"
