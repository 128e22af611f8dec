#pragma once
// The UI pass's collection with what a hand-off needs to copy only what changed.
#include <cstdint>
#include <vector>

#include "platform/render/Renderer.h"

namespace terminus::render {

// CollectUi, and for every element it appends, the stamp of the runs its `textRuns` points at
// (Text::RunsStamp), 0 for elements that point at none. `stamps` is made as long as `frame.ui`; the
// entries of elements that were there before the call are 0.
void CollectUi(SceneWorld& world, RenderFrame& frame, std::vector<uint64_t>& stamps);
// The time the last CollectUi on this thread took, layout included (for benchmarks and tuning).
double LastUiCollectSeconds();

} // namespace terminus::render
