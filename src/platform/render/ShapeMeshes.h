#pragma once
// The static low-poly mesh of each primitive shape, at unit size and centred like PrimitiveMesh
// (see RenderComponents.h): flat triangles, each with its face normal, so the lighting shows facets.
// A capsule's vertices carry which cap they belong to (+1 top, -1 bottom): the renderer keeps the caps
// round and stretches only the part between them.
#include <cstdint>
#include <vector>

#include "platform/render/RenderComponents.h"

namespace terminus::render {

struct ShapeVertex {
    float px, py, pz;
    float nx, ny, nz;
    float stretch; // capsules: +1 top cap, -1 bottom cap; 0 for every other shape
};

// Triangles as a plain list (three vertices each).
std::vector<ShapeVertex> BuildShapeMesh(PrimitiveShape shape);

// The same triangles over shared corners (a corner's normal is that of its first triangle; a renderer
// using this form takes each face's normal from its plane).
struct IndexedShapeMesh {
    std::vector<ShapeVertex> vertices;
    std::vector<uint16_t> indices;
};
IndexedShapeMesh BuildIndexedShapeMesh(PrimitiveShape shape);

} // namespace terminus::render
