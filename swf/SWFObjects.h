// Every SWF record and tag class of the engine, by topic.
#pragma once

#include "swf/Actions.h"
#include "swf/BitmapTags.h"
#include "swf/ClipActions.h"
#include "swf/ControlTags.h"
#include "swf/DoAction.h"
#include "swf/Filters.h"
#include "swf/PlaceTags.h"
#include "swf/SWFConst.h"
#include "swf/SWFObject.h"
#include "swf/ShapeTags.h"
#include "swf/SoundTags.h"
