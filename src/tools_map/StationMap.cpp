/*
 * Draws a scene file's station from above into a PNG. WriteStationMap reads and parses the file,
 * settles the font and hands over to DrawStationMap, which indexes the scene, collects the
 * walkable shapes, fixes the bounds and scale, and paints layer after layer on one canvas. View
 * turns world x and z into pixels for every layer, so it has to be fixed before the first one.
 * Later layers cover earlier ones: meshes, walkable mesh, paths, items, public points, room
 * labels, then the title bar. Failures return false with a message, and the picture is written as
 * the very last step.
 */
#include "tools_map/StationMap.h"

#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include "platform/json/Json.h"
#include "platform/nav/NavWorld.h"
#include "tools_map/Raster.h"
#include "tools_map/SceneIndex.h"

namespace terminus::mapview {

namespace {

// The table holds 21 names, for ids 0 to 20, and the test in the return must match its length. An
// id outside the range gives "?", so an unknown room still gets a label.
const char* RoomName(int id) {
    static constexpr const char* kNames[] = {"?",      "Parking",    "ShortDistanceBus", "LongDistanceBus", "Rail",        "HighRail",
                                             "Ship",   "OceanLiner", "Helicopter",       "Balloon",         "RegionalJet", "Plane",
                                             "Rocket", "Security",   "SuperMarket",      "Coffee",          "Hamburger",   "Candy",
                                             "Milk",   "IceCream",   "TransportStation"};
    return id >= 0 && id <= 20 ? kNames[id] : "?";
}

// Works as RoomName does, with 28 names for ids 0 to 27. A new name has to go at the end and raise
// the upper limit in the return, since the position in the table is the id.
const char* ItemName(int id) {
    static constexpr const char* kNames[] = {"?",
                                             "ParkingItem",
                                             "SecurityMachine",
                                             "Checker",
                                             "Shelves",
                                             "ShortBusPlatform",
                                             "ShortBus",
                                             "LongBusPlatform",
                                             "LongBus",
                                             "TrainPlatform",
                                             "Train",
                                             "HighTrainPlatform",
                                             "HighTrain",
                                             "Cashier",
                                             "ShipPlatform",
                                             "Ship",
                                             "OceanLinerPlatform",
                                             "OceanLiner",
                                             "HelicopterPlatform",
                                             "Helicopter",
                                             "BalloonPlatform",
                                             "Balloon",
                                             "JetPlatform",
                                             "Jet",
                                             "PlanePlatform",
                                             "Plane",
                                             "RocketPlatform",
                                             "Rocket"};
    return id >= 0 && id <= 27 ? kNames[id] : "?";
}

constexpr const char* kRoomKinds[] = {"RoomMultiTransport", "RoomLvOneByOne", "RoomLvAll"};
// Used twice: to find the items to draw, and to decide which siblings count towards an item's
// "#index". A kind added here therefore also shifts the numbers of items that come after it in a
// room.
constexpr const char* kItemKinds[] = {"ItemQueue", "ItemPark", "ItemArea", "ItemTransportation", "ItemNormal", "ItemBase"};

const Rgb kInk{20, 20, 28};
const Rgb kWhite{255, 255, 255};
const Rgb kTag0{40, 170, 90};
const Rgb kTag1{235, 140, 30};
const Rgb kQueue{200, 30, 160};
const Rgb kGlobalPath{150, 0, 200};
const Rgb kVehiclePath{0, 150, 210};
const Rgb kBayPath{200, 170, 0};
const Rgb kStart{30, 80, 220};
const Rgb kIdle{20, 140, 60};
const Rgb kOutside{220, 110, 0};
const Rgb kExit{220, 20, 20};
const Rgb kPatrol{120, 60, 200};

Rgb TagColor(int tag) { return tag == 0 ? kTag0 : tag == 1 ? kTag1 : Rgb{90, 90, 200}; }

// World to pixel conversion. Picture rows grow downwards while z grows upwards on the map, so Y
// measures from maxZ: with maxZ 50, s 6 and top 40, z = 40 lands on row 40 + 10 * 6 = 100.
struct View {
    float minX, maxZ, s;
    int top; // pixels above the map for the title
    float X(float x) const { return (x - minX) * s; }
    float Y(float z) const { return static_cast<float>(top) + (maxZ - z) * s; }
};

// The two text sizes of the picture.
struct Fonts {
    std::unique_ptr<Font> small, large;
};

// Text on a light box; (x, y) is the top-left of the text.
void Label(Canvas& c, float x, float y, const std::string& text, Rgb color, const Font& font) {
    float w = static_cast<float>(font.Width(text)), h = static_cast<float>(font.Height());
    // The position is rounded once and the box is built from the rounded values, so box and text
    // share the same pixel origin and the margin of 2 pixels stays even on both sides.
    int x0 = static_cast<int>(std::lround(x)), y0 = static_cast<int>(std::lround(y));
    float left = static_cast<float>(x0), top = static_cast<float>(y0);
    c.FillRect(left - 2, top, left + w + 2, top + h, kWhite, 0.75f);
    c.Text(x0, y0, text, color, font);
}

// Works on the ground plane: the height of dir is ignored, and a direction without a horizontal
// part draws nothing, which also avoids dividing by zero. The length is in world units. For length
// 1.5 the two barbs start at the tip and end 0.6 behind it, 0.45 to either side of the shaft.
void Arrow(Canvas& c, const View& v, Vec3 from, Vec3 dir, float length, Rgb color) {
    float len = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    if (len <= 0) return;
    float dx = dir.x / len, dz = dir.z / len;
    Vec3 tip{from.x + dx * length, 0, from.z + dz * length};
    c.Line(v.X(from.x), v.Y(from.z), v.X(tip.x), v.Y(tip.z), color, 2);
    float hx = -dz * length * 0.3f, hz = dx * length * 0.3f;
    Vec3 back{tip.x - dx * length * 0.4f, 0, tip.z - dz * length * 0.4f};
    c.Line(v.X(tip.x), v.Y(tip.z), v.X(back.x + hx), v.Y(back.z + hz), color, 2);
    c.Line(v.X(tip.x), v.Y(tip.z), v.X(back.x - hx), v.Y(back.z - hz), color, 2);
}

// World points of a "Path" component. A "points" array takes precedence, and its entries are local
// to the object, so they go through TransformPoint; an entry that isn't three numbers is dropped.
// Without an array the children's positions serve, which are already in world space. An empty
// array gives an empty path and does not fall back to the children.
std::vector<Vec3> PathPoints(const SceneIndex& scene, int idx) {
    std::vector<Vec3> out;
    const json::Value* f = scene.Component(idx, "Path");
    if (!f) return out;
    auto pts = f->find("points");
    if (pts != f->end() && pts->is_array()) {
        for (const auto& p : *pts)
            if (p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() && p[2].is_number())
                out.push_back(scene.TransformPoint(idx, {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()}));
    } else {
        for (int c : scene.At(idx).children) out.push_back(scene.At(c).position);
    }
    return out;
}

// Standing points of a waiting line from its corners (the first corner, then even steps per segment).
std::vector<Vec3> StandingPoints(const std::vector<Vec3>& corners, float interval) {
    std::vector<Vec3> out;
    if (corners.empty() || interval <= 0) return out;
    out.push_back(corners[0]);
    for (size_t i = 1; i < corners.size(); ++i) {
        Vec3 p = corners[i - 1], q = corners[i];
        // The count is rounded down and the steps are then stretched to end on the corner: a
        // segment of 5 with interval 2 gives 2 steps of 2.5. The small addition keeps a length
        // such as 2.99999 from losing its last step. A segment shorter than the interval gives no
        // point.
        int n = static_cast<int>(std::floor(Vec3::Distance(p, q) / interval + 1e-4f));
        for (int k = 1; k <= n; ++k) out.push_back(p + (q - p) * (static_cast<float>(k) / static_cast<float>(n)));
    }
    return out;
}

void DrawMeshes(Canvas& c, const View& v, const SceneIndex& scene) {
    struct Footprint {
        float top;
        int idx;
    };
    // Seen from above, higher things must cover lower ones, so the meshes are gathered with the
    // height of their top and painted from low to high. A mesh at y = 1 with a height of 2 has its
    // top at 2.
    std::vector<Footprint> order;
    for (int idx : scene.WithComponent("PrimitiveMesh")) {
        if (!scene.At(idx).activeInHierarchy) continue;
        const json::Value& f = *scene.Component(idx, "PrimitiveMesh");
        float h = 0;
        if (auto s = f.find("size"); s != f.end() && s->is_array() && s->size() == 3 && (*s)[1].is_number()) h = (*s)[1].get<float>();
        order.push_back({scene.At(idx).position.y + h * 0.5f, idx});
    }
    // The stable sort keeps tree order among equal tops, so the same scene gives the same picture
    // each time.
    std::stable_sort(order.begin(), order.end(), [](const Footprint& a, const Footprint& b) { return a.top < b.top; });
    for (const auto& fp : order) {
        const json::Value& f = *scene.Component(fp.idx, "PrimitiveMesh");
        Vec3 size{1, 1, 1};
        if (auto s = f.find("size"); s != f.end() && s->is_array() && s->size() == 3)
            size = {(*s)[0].get<float>(), (*s)[1].get<float>(), (*s)[2].get<float>()};
        Rgb color = ParseColor(f.value("color", std::string()), Rgb{160, 160, 160});
        std::string shape = f.value("shape", std::string("Box"));
        if (shape == "Box" || shape == "Quad") {
            std::vector<float> xy;
            // The corners go round the rectangle in order, as a polygon needs; pairing them
            // crosswise would fold it. Each one is transformed on its own, so a turned object
            // gives a turned outline.
            for (auto [sx, sz] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) {
                Vec3 w = scene.TransformPoint(fp.idx, {size.x * sx, 0, size.z * sz});
                xy.push_back(v.X(w.x));
                xy.push_back(v.Y(w.z));
            }
            c.FillPolygon(xy, color, 0.8f);
        } else {
            Vec3 p = scene.At(fp.idx).position;
            Vec3 sc = scene.At(fp.idx).scale;
            // Any shape other than Box or Quad becomes a disc as wide as its larger horizontal
            // extent: size 2 at scale 1 and 6 pixels per unit gives a radius of 6 pixels. A radius
            // under one pixel is raised to 1 so that small objects stay visible.
            float r = std::max(size.x * sc.x, size.z * sc.z) * 0.5f * v.s;
            c.Disc(v.X(p.x), v.Y(p.z), std::max(1.0f, r), color);
        }
    }
}

void DrawNavMesh(Canvas& c, const View& v, const dtNavMesh* mesh) {
    if (!mesh) return;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        // getMaxTiles counts slots, not loaded tiles; an unused slot has no header.
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            // Off-mesh connections are links between two points with no area to fill, so just the
            // ground polygons are drawn.
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            // The tag is the lowest bit set in the polygon's flags: flags 4 gives tag 2. The
            // search stops at 15, so flags without any of the lower bits also end there.
            int tag = 0;
            while (tag < 15 && !(poly.flags & (1u << tag))) ++tag;
            std::vector<float> xy;
            for (int k = 0; k < poly.vertCount; ++k) {
                // Detour stores vertices as x, y, z triples in one flat array, hence the factor 3;
                // the height in vert[1] is not needed from above.
                const float* vert = &tile->verts[poly.verts[k] * 3];
                xy.push_back(v.X(vert[0]));
                xy.push_back(v.Y(vert[2]));
            }
            c.FillPolygon(xy, TagColor(tag), 0.35f);
            c.PolygonOutline(xy, TagColor(tag), 1);
        }
    }
}

} // namespace

bool DrawStationMap(const json::Value& sceneJson, const MapOptions& options, const std::string& pngPath, std::string& error) {
    auto built = SceneIndex::Build(sceneJson, &error);
    if (!built) return false;
    const SceneIndex& scene = *built;
    // Must come before the casts to size_t below, where a negative index would turn into a huge
    // one.
    if (options.graph < 0 || options.graph > 31) {
        error = "the graph index must be 0 or more";
        return false;
    }
    auto graphs = CollectNavGraphs(scene);
    // CollectNavGraphs returns at least two graphs, so one may exist without any shapes. Both
    // cases are refused here, before anything is built or drawn.
    if (static_cast<size_t>(options.graph) >= graphs.size() || graphs[static_cast<size_t>(options.graph)].shapes.empty()) {
        error = "the scene has no walkable shapes for graph " + std::to_string(options.graph);
        return false;
    }

    // Bounds of everything drawn: walkable shapes and primitive footprints.
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    // The bounds start inverted, with the minimum at the largest float and the maximum at its
    // negative, so the first point sets all four of them.
    auto grow = [&](float x, float z) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    };
    for (const auto& g : graphs)
        for (const auto& s : g.shapes)
            for (auto p : s.outline) grow(p.x, p.z);
    // Inactive objects are left out, as in DrawMeshes. A primitive counts with its position alone,
    // not with its corners.
    for (int idx : scene.WithComponent("PrimitiveMesh")) {
        if (!scene.At(idx).activeInHierarchy) continue;
        Vec3 p = scene.At(idx).position;
        grow(p.x, p.z);
    }
    // World units, not pixels: at 6 pixels per unit this is a border of 36 pixels. It gives shapes
    // and markers near the edge some room.
    const float margin = 6;
    minX -= margin;
    maxX += margin;
    minZ -= margin;
    maxZ += margin;
    // A scale outside 1 to 20 is pulled to the nearer limit instead of failing: 50 draws at 20.
    float s = std::clamp(options.pixelsPerUnit, 1.0f, 20.0f);
    int top = 40;
    float wide = (maxX - minX) * s, high = (maxZ - minZ) * s;
    // Bounds the memory of the canvas, which is allocated further down. At 6 pixels per unit, 8000
    // pixels are about 1333 world units, margins included.
    if (wide > 8000 || high > 8000) {
        error = "the station is too large to draw at this scale";
        return false;
    }
    Fonts fonts;
    std::string fontPath = options.fontPath.empty() ? Font::DefaultPath() : options.fontPath;
    fonts.small = Font::Open(fontPath, 12, &error);
    // The large font is opened only when the small one was, so the single test of fonts.large
    // below covers both.
    if (fonts.small) fonts.large = Font::Open(fontPath, 16, &error);
    if (!fonts.large) return false;
    // The room labels keep pointers to these two fonts until they are drawn near the end, so
    // `fonts` has to live as long as roomLabels is in use.
    const Font& small = *fonts.small;
    const Font& large = *fonts.large;
    const float smallHeight = static_cast<float>(small.Height());
    View v{minX, maxZ, s, top};
    const int labelRoom = 200; // item labels run to the right of their markers
    // 100 units at scale 6 give a canvas 600 + 200 pixels wide. The title strip comes on top of
    // the map height, and View.Y already allows for it.
    Canvas c(static_cast<int>(std::ceil(wide)) + labelRoom, static_cast<int>(std::ceil(high)) + top, Rgb{245, 245, 240});

    DrawMeshes(c, v, scene);

    nav::NavWorld world;
    // The mesh is built from the shapes when the picture is made, so shapes that do not build stop
    // the drawing here and no PNG is written.
    auto status = world.Load(graphs, options.graph);
    if (!status) {
        error = "the walkable shapes do not build: " + status.message;
        return false;
    }
    // Painted translucent and over the primitives, so that the floor below remains recognisable.
    DrawNavMesh(c, v, world.DetourMesh());

    // Paths: global ones, bay paths, vehicle paths.
    for (int idx : scene.WithComponent("Path")) {
        auto pts = PathPoints(scene, idx);
        if (pts.size() < 2) continue;
        const json::Value& f = *scene.Component(idx, "Path");
        std::string global = f.value("globalName", std::string());
        bool bay = false;
        // Looks at all ancestors, since a path may sit several levels below its bay. The object's
        // own components are not examined.
        for (int p = scene.At(idx).parent; p >= 0; p = scene.At(p).parent)
            if (scene.Component(p, "ItemPark")) bay = true;
        Rgb color = !global.empty() ? kGlobalPath : bay ? kBayPath : kVehiclePath;
        for (size_t i = 1; i < pts.size(); ++i)
            c.Line(v.X(pts[i - 1].x), v.Y(pts[i - 1].z), v.X(pts[i].x), v.Y(pts[i].z), color, global.empty() ? 1 : 2);
        Vec3 d = pts.back() - pts[pts.size() - 2];
        // The arrow starts 1.5 units before the end and is 1.5 long, so its tip falls on the last
        // point: a path ending at x = 10 along +x has its arrow from 8.5 to 10. The lower limit of
        // 0.001 prevents a division by zero when the last two points share x and z; Arrow then
        // draws nothing.
        Arrow(c, v, pts.back() - d * (1.5f / std::max(0.001f, std::sqrt(d.x * d.x + d.z * d.z))), d, 1.5f, color);
        if (!global.empty()) Label(c, v.X(pts.front().x), v.Y(pts.front().z) - smallHeight - 2, global, color, small);
    }

    // Rooms: tap area outline and a label with id, name and kind (drawn last, over the item labels).
    struct RoomLabel {
        float x, y;
        std::string text;
        const Font* font;
    };
    // Room labels are collected here and painted after items and points, because markers inside a
    // room would otherwise cover its name.
    std::vector<RoomLabel> roomLabels;
    for (const char* kind : kRoomKinds) {
        for (int idx : scene.WithComponent(kind)) {
            const json::Value& f = *scene.Component(idx, kind);
            int id = f.value("id", 0);
            Vec3 p = scene.At(idx).position;
            // The collider's centre and size are local to the room, so the corners are computed
            // there and then transformed. A room without a BoxCollider gets its label but no
            // outline.
            if (const json::Value* box = scene.Component(idx, "BoxCollider")) {
                Vec3 ce, sz{1, 1, 1};
                if (auto a = box->find("center"); a != box->end() && a->is_array() && a->size() == 3)
                    ce = {(*a)[0].get<float>(), (*a)[1].get<float>(), (*a)[2].get<float>()};
                if (auto a = box->find("size"); a != box->end() && a->is_array() && a->size() == 3)
                    sz = {(*a)[0].get<float>(), (*a)[1].get<float>(), (*a)[2].get<float>()};
                std::vector<float> xy;
                for (auto [sx, sz2] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) {
                    Vec3 w = scene.TransformPoint(idx, {ce.x + sz.x * sx, 0, ce.z + sz.z * sz2});
                    xy.push_back(v.X(w.x));
                    xy.push_back(v.Y(w.z));
                }
                c.PolygonOutline(xy, kInk, 2);
            }
            std::string title = std::to_string(id) + " " + RoomName(id);
            // One line, centred on the room: the title, then its kind in small print.
            float lineWidth = static_cast<float>(large.Width(title) + 6 + small.Width(kind));
            // With a title 80 pixels wide and a kind of 60, the line is 80 + 6 + 60 = 146 wide: it
            // starts 73 pixels left of the room's centre, and the kind starts 86 pixels after
            // that.
            float left = v.X(p.x) - lineWidth / 2, lineTop = v.Y(p.z) - static_cast<float>(large.Height()) / 2;
            roomLabels.push_back({left, lineTop, title, &large});
            float kindLeft = left + static_cast<float>(large.Width(title) + 6);
            // Lowering the kind by the difference of the two font heights lines up the bottoms of
            // both texts.
            roomLabels.push_back({kindLeft, lineTop + static_cast<float>(large.Height()) - smallHeight, kind, &small});
        }
    }

    for (int idx : scene.WithComponent("Reception")) {
        Vec3 p = scene.At(idx).position;
        roomLabels.push_back({v.X(p.x) - static_cast<float>(small.Width("Reception")) / 2, v.Y(p.z) + 6, "Reception", &small});
    }

    // Items: marker, use direction, waiting line, label "#index kind(id)".
    for (const char* kind : kItemKinds) {
        for (int idx : scene.WithComponent(kind)) {
            const json::Value& f = *scene.Component(idx, kind);
            int id = f.value("id", 0);
            int room = scene.At(idx).parent;
            // The index is the number of earlier siblings that carry an item component. With the
            // children wall, ItemPark, ItemQueue, the ItemQueue gets 1, because the wall does not
            // count. The inner break makes a sibling with two item kinds count once. An item at
            // the root keeps 0.
            int index = 0;
            if (room >= 0) {
                for (int sib : scene.At(room).children) {
                    if (sib == idx) break;
                    for (const char* k : kItemKinds)
                        if (scene.Component(sib, k)) {
                            ++index;
                            break;
                        }
                }
            }
            // The children of the referenced object are the corners of the waiting line, and their
            // sibling order is the order along the line. Reordering them in the scene changes the
            // drawn queue.
            if (int q = scene.RefField(idx, f, "queueParent"); q >= 0) {
                std::vector<Vec3> corners;
                for (int ch : scene.At(q).children) corners.push_back(scene.At(ch).position);
                for (size_t i = 1; i < corners.size(); ++i)
                    c.Line(v.X(corners[i - 1].x), v.Y(corners[i - 1].z), v.X(corners[i].x), v.Y(corners[i].z), kQueue, 1);
                for (const Vec3& p : StandingPoints(corners, f.value("queueInterval", 1.0f))) c.Disc(v.X(p.x), v.Y(p.z), 1.6f, kQueue);
            }
            Vec3 p = scene.At(idx).position;
            c.FillRect(v.X(p.x) - 3, v.Y(p.z) - 3, v.X(p.x) + 3, v.Y(p.z) + 3, kInk);
            if (int up = scene.RefField(idx, f, "usedPoint"); up >= 0) {
                Vec3 u = scene.At(up).position;
                c.Disc(v.X(u.x), v.Y(u.z), 2.5f, kExit);
                Arrow(c, v, u, scene.Forward(up), 1.6f, kExit);
            }
            // `kind` is a plain character pointer; comparing it through std::string compares the
            // text and not the address.
            if (kind == std::string("ItemTransportation")) {
                // Links a vehicle to the platforms it depends on. Entries that do not resolve
                // arrive as -1 and have to be skipped before At is called.
                for (int dp : scene.RefListField(idx, f, "dependPlatforms"))
                    if (dp >= 0) {
                        Vec3 q = scene.At(dp).position;
                        c.Line(v.X(p.x), v.Y(p.z), v.X(q.x), v.Y(q.z), kVehiclePath, 1);
                    }
            }
            // For example "#2 ShortBus(6)": third item among its siblings, with id 6.
            std::string label = "#" + std::to_string(index) + " " + ItemName(id) + "(" + std::to_string(id) + ")";
            Label(c, v.X(p.x) + 5, v.Y(p.z) - smallHeight / 2, label, kInk, small);
        }
    }

    // Public points.
    for (int idx : scene.WithComponent("PublicPoints")) {
        const json::Value& f = *scene.Component(idx, "PublicPoints");
        // Draws one list of points in one colour. It refers to idx and f of the current loop turn,
        // so it must not be kept beyond it.
        auto dots = [&](const char* key, Rgb color, const char* tag) {
            for (int p : scene.RefListField(idx, f, key)) {
                if (p < 0) continue;
                Vec3 w = scene.At(p).position;
                c.Disc(v.X(w.x), v.Y(w.z), 4, color);
                Label(c, v.X(w.x) + 5, v.Y(w.z) - smallHeight / 2, tag, color, small);
            }
        };
        dots("customerStartPoints", kStart, "spawn");
        dots("customerIdlePoints", kIdle, "idle");
        dots("outsideIdlePoints", kOutside, "outside");
        auto exits = scene.RefListField(idx, f, "insideLeavePoint");
        // The position in the list is the exit's number and is compared with the graph index. An
        // unresolved entry is skipped but still uses up its number, so the exits after it keep
        // theirs.
        for (size_t i = 0; i < exits.size(); ++i) {
            if (exits[i] < 0) continue;
            Vec3 w = scene.At(exits[i]).position;
            c.Disc(v.X(w.x), v.Y(w.z), 6, kExit);
            Label(c, v.X(w.x) + 7, v.Y(w.z) - smallHeight / 2,
                  "EXIT" + std::to_string(i) + (static_cast<int>(i) == options.graph ? " (this graph)" : ""), kExit, small);
        }
        if (int e = scene.RefField(idx, f, "enterStationPoint"); e >= 0) {
            Vec3 w = scene.At(e).position;
            c.Disc(v.X(w.x), v.Y(w.z), 6, kStart);
            Label(c, v.X(w.x) + 7, v.Y(w.z) - smallHeight / 2, "ENTRANCE", kStart, small);
        }
        if (auto m = f.find("managerPathList"); m != f.end() && m->is_array()) {
            for (const auto& entry : *m) {
                // The references inside an entry are resolved from the PublicPoints object; the
                // entry only supplies the fields.
                auto pts = scene.RefListField(idx, entry, "pointList");
                std::vector<float> xy;
                for (int p : pts)
                    if (p >= 0) {
                        xy.push_back(v.X(scene.At(p).position.x));
                        xy.push_back(v.Y(scene.At(p).position.z));
                    }
                // Four floats are two points, the fewest that make a line. Unresolved points were
                // left out, so a route may be drawn with gaps bridged.
                if (xy.size() >= 4) c.PolygonOutline(xy, kPatrol, 1);
            }
        }
    }

    for (const RoomLabel& l : roomLabels) Label(c, l.x, l.y, l.text, kInk, *l.font);

    // Title and legend.
    c.FillRect(0, 0, static_cast<float>(c.Width()), static_cast<float>(top), Rgb{30, 34, 44});
    std::string title = "TERMINUS STATION  graph " + std::to_string(options.graph) + "  (" +
        std::to_string(graphs[static_cast<size_t>(options.graph)].shapes.size()) + " walkable shapes)";
    c.Text(8, (top - large.Height()) / 2, title, kWhite, large);
    int lx = 8 + large.Width(title) + 24;
    // Each call moves lx on for the next entry by 16 for the box and its gap, the text width, and
    // 16 of space: a text 30 pixels wide advances it by 62.
    auto legend = [&](Rgb color, const std::string& text) {
        float boxLeft = static_cast<float>(lx), middle = static_cast<float>(top) / 2;
        c.FillRect(boxLeft, middle - 6, boxLeft + 12, middle + 6, color);
        c.Text(lx + 16, (top - small.Height()) / 2, text, kWhite, small);
        lx += 16 + small.Width(text) + 16;
    };
    legend(kTag0, "tag 0");
    legend(kTag1, "tag 1 (before security)");
    legend(kQueue, "queue");
    legend(kGlobalPath, "taxi path");
    legend(kBayPath, "bay path");
    legend(kVehiclePath, "vehicle path");
    legend(kExit, "use point / exit");
    legend(kPatrol, "manager patrol");

    return c.WritePng(pngPath, &error);
}

// Forms the usual entry for an asset folder. A file that cannot be opened and one that cannot be
// parsed give different messages, both with the path in them.
bool WriteStationMap(const std::string& assetsDir, const MapOptions& options, const std::string& pngPath, std::string& error) {
    std::filesystem::path file = std::filesystem::path(assetsDir) / "Scenes" / "GameScene.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function instead of a string.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = json::Parse(text, &error);
    if (!parsed) {
        // `error` already holds the parser's message at this point, and the path is put in front
        // of it.
        error = file.string() + ": " + error;
        return false;
    }
    // A font named by the caller is used as it is. Otherwise the default is looked up for this
    // asset folder, in a copy because the options are const; DrawStationMap alone would ask for
    // the default without knowing the folder.
    if (!options.fontPath.empty()) return DrawStationMap(*parsed, options, pngPath, error);
    MapOptions withFont = options;
    withFont.fontPath = Font::DefaultPath(assetsDir);
    return DrawStationMap(*parsed, withFont, pngPath, error);
}

} // namespace terminus::mapview
