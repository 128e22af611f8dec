#pragma once
// The station seen from above, for people checking the layout: rooms and items labelled by id and
// kind, the walkable mesh of one graph coloured by tag, waiting lines, paths and points.
#include <string>

#include "platform/json/JsonFwd.h"

namespace terminus::mapview {

struct MapOptions {
    int graph = 0; // navigation graph to draw (0 or 1)
    float pixelsPerUnit = 6.0f; // scale of the picture
    std::string fontPath; // font file of the texts; empty: Font::DefaultPath() (of the asset folder drawn)
};

// Draws the scene (the JSON of a scene file) into a PNG file; false with a message on failure.
bool DrawStationMap(const json::Value& scene, const MapOptions& options, const std::string& pngPath, std::string& error);
// Reads "Scenes/GameScene.json" under the asset folder and draws it.
bool WriteStationMap(const std::string& assetsDir, const MapOptions& options, const std::string& pngPath, std::string& error);

} // namespace terminus::mapview
