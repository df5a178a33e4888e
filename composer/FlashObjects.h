// The movie composer: the movie and the composer objects that turn
// themselves into tags.
#pragma once

#include "composer/ActionScript.h"
#include "composer/FlashObject.h"
#include "composer/Image.h"
#include "composer/Movie.h"
#include "composer/Placement.h"
#include "composer/Shape.h"
#include "composer/Sound.h"
#include "composer/Text.h"
