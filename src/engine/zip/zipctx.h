// The zip engine's view of its run: the frame's context, under the name the
// engine's files use. Result codes and actions come from the public header.
#pragma once

#include "engine/frame.h"
#include "engine/orvane_engine.h"

namespace orvane::zip {

using ZipContext = engine::EngineContext;
using engine::kProgressUnit;
using engine::TextRoute;

}  // namespace orvane::zip
