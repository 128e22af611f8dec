// The committed station must be exactly what tools/scene/generate.py writes, and it must hold enough of
// everything the tables can open: bays, machines, shelves, platforms, standing points, vehicles, the
// named scenery, the points, and walkable graphs on which every tag-0 place reaches the exit.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TestTempDir.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/nav/NavWorld.h"
#include "tools_map/SceneIndex.h"

namespace fs = std::filesystem;
using namespace terminus;
using mapview::SceneIndex;

namespace {

using terminus::testing::ReadFile;
using terminus::testing::ShellQuote;

fs::path Assets() { return fs::path(TERMINUS_SOURCE_ASSETS); }
fs::path RepoRoot() { return Assets().parent_path(); }

json::Value ReadJson(const fs::path& path) { return json::Value::parse(ReadFile(path)); }

struct TempDir : terminus::testing::TempDir {
    TempDir() : terminus::testing::TempDir("terminus_scene") {}
};

// Parses a comma-separated table cell: "4,2.5,7" becomes {4, 2.5, 7}. Empty text gives an empty
// vector, while an empty entry between two commas makes std::stof throw.
std::vector<float> Floats(const std::string& text) {
    std::vector<float> out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) out.push_back(std::stof(item));
    return out;
}
// Parses the two-level form, with bars between rows and commas inside them: "1,2|3,4" becomes
// {{1,2},{3,4}}. An empty row between two bars stays in the result as an empty vector, so row
// positions are kept.
std::vector<std::vector<float>> Rows(const std::string& text) {
    std::vector<std::vector<float>> out;
    std::stringstream ss(text);
    std::string row;
    while (std::getline(ss, row, '|')) out.push_back(Floats(row));
    return out;
}

// Standing points of a waiting line built from its corners: the first corner, then floor(|q - p| /
// interval) evenly spaced points per segment.
int StandingPoints(const std::vector<Vec3>& corners, float interval) {
    if (corners.empty()) return 0;
    int n = 1;
    // The small addend keeps a segment that is an exact multiple of the interval from losing a
    // point to rounding. With interval 1, segments of length 3 and 1.5 give 1 + 3 + 1 = 5 points;
    // the leftover half is dropped. The interval must not be zero.
    for (size_t i = 1; i < corners.size(); ++i)
        n += static_cast<int>(std::floor(Vec3::Distance(corners[i - 1], corners[i]) / interval + 1e-4f));
    return n;
}

// Every file of the asset tree the generator owns (the scene and the model folders).
std::set<std::string> OwnedFiles(const fs::path& root) {
    std::set<std::string> out;
    // A folder that does not exist is skipped, so an incomplete tree shows up as a smaller set in
    // the comparison instead of an exception from the iterator.
    for (const char* dir : {"Buildings", "Entities/Customers", "Entities/CAR", "Entities/RoleManagers"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / dir))
            if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).generic_string());
    }
    // Only this one file is taken from Scenes; other files in that folder do not take part in the
    // comparison.
    if (fs::exists(root / "Scenes/GameScene.json")) out.insert("Scenes/GameScene.json");
    return out;
}

// Loads the committed scene once for the whole suite and shares it through static pointers, so
// tests must treat it as read-only. Objects are handled as integer indices into the SceneIndex,
// and a negative index means that a reference or child was not found; check it before passing it
// to At or Component.
class StationContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sceneJson = new json::Value(ReadJson(Assets() / "Scenes/GameScene.json"));
        std::string error;
        auto built = SceneIndex::Build(*sceneJson, &error);
        // Reports the index builder's own message. The dereference on the next line relies on this
        // check having returned first.
        ASSERT_TRUE(built) << error;
        scene = new SceneIndex(std::move(*built));
    }
    // The index is deleted before the JSON it was built from, and both pointers are cleared so
    // that nothing keeps a stale address.
    static void TearDownTestSuite() {
        delete scene;
        delete sceneJson;
        scene = nullptr;
        sceneJson = nullptr;
    }

    // Rooms by id, with their component kind.
    static std::map<int, std::pair<int, std::string>> Rooms() {
        // Maps a room id to its object index and component kind. Tests go through this map because
        // object indices depend on the order of the scene, while room ids are what the tables
        // refer to.
        std::map<int, std::pair<int, std::string>> out;
        for (const char* kind : {"RoomMultiTransport", "RoomLvOneByOne", "RoomLvAll"}) {
            for (int idx : scene->WithComponent(kind)) {
                // A room without an id is filed under -1, so it leaves a gap among the real ids
                // that the callers look up.
                int id = scene->Component(idx, kind)->value("id", -1);
                // Non-fatal because ASSERT cannot be used in a function that returns a value.
                // After a duplicate is reported, the later room replaces the earlier one in the
                // map.
                EXPECT_FALSE(out.count(id)) << "room id " << id << " appears twice";
                out[id] = {idx, kind};
            }
        }
        return out;
    }
    static const json::Value* Item(int idx) {
        // The order decides the result when an object carries more than one of these components:
        // the first kind listed wins, and ItemBase is tried last. Null means the object is not an
        // item, which callers use to skip plain children.
        for (const char* kind : {"ItemQueue", "ItemPark", "ItemArea", "ItemTransportation", "ItemNormal", "ItemBase"})
            if (auto f = scene->Component(idx, kind)) return f;
        return nullptr;
    }
    // Must try the kinds in the same order as Item, or the two could describe different components
    // of one object.
    static std::string ItemKind(int idx) {
        for (const char* kind : {"ItemQueue", "ItemPark", "ItemArea", "ItemTransportation", "ItemNormal", "ItemBase"})
            if (scene->Component(idx, kind)) return kind;
        return "";
    }
    // Direct-child items of a room with the given EnumItemID, in child order.
    static std::vector<int> ItemsOf(int room, int itemId) {
        std::vector<int> out;
        // An item without an id reads as -1 and so matches no real item number. Grandchildren are
        // not searched, which means an item nested one level too deep counts as missing.
        for (int c : scene->At(room).children)
            if (auto f = Item(c); f && f->value("id", -1) == itemId) out.push_back(c);
        return out;
    }
    static int QueuePoints(int item) {
        // The item must carry an ItemQueue component, as it is dereferenced without a check;
        // callers confirm the kind or rely on the item number.
        const json::Value& f = *scene->Component(item, "ItemQueue");
        int parent = scene->RefField(item, f, "queueParent");
        // A queue whose parent reference does not resolve has 0 points, so the caller's minimum
        // fails and no bad index is used.
        if (parent < 0) return 0;
        // The children of the queue parent are the corners of the line, in child order, so
        // reordering them in the scene changes the segment lengths and the number of points.
        std::vector<Vec3> corners;
        for (int c : scene->At(parent).children) corners.push_back(scene->At(c).position);
        return StandingPoints(corners, f.value("queueInterval", 1.0f));
    }
    // Accepts a negative index so that the result of RefField can be passed straight in. A path
    // counts when it has two or more entries in its "points" array or two or more child objects,
    // since one point gives no direction to travel.
    static bool HasPath(int obj) {
        if (obj < 0) return false;
        const json::Value* p = scene->Component(obj, "Path");
        if (!p) return false;
        auto pts = p->find("points");
        return (pts != p->end() && pts->is_array() && pts->size() >= 2) || scene->At(obj).children.size() >= 2;
    }
    // Takes the asset name as the tables and scene write it, relative to the assets folder and
    // without the .json ending.
    static bool TemplateExists(const std::string& asset) { return fs::exists(Assets() / (asset + ".json")); }

    static json::Value* sceneJson;
    static SceneIndex* scene;
};
json::Value* StationContent::sceneJson = nullptr;
SceneIndex* StationContent::scene = nullptr;

} // namespace

TEST(SceneGenerator, RegeneratedFilesAreByteIdenticalToCommittedOnes) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    TempDir out;
    ASSERT_FALSE(out.path.empty());
    // The space makes the run fail if a path is passed through the shell without proper quoting.
    fs::path target = out.path / "with space";
    std::string command = "python3 " + ShellQuote((RepoRoot() / "tools/scene/generate.py").string()) + " --out " +
        ShellQuote(target.string()) + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::set<std::string> generated = OwnedFiles(target);
    // Keeps the comparison from passing on next to nothing, for instance if the generator exits
    // with 0 but writes into other folders.
    ASSERT_GT(generated.size(), 100u);
    std::set<std::string> committed = OwnedFiles(Assets());
    // Compares names in both directions, so a committed model that the generator no longer writes
    // is reported too. The loop below then compares contents.
    EXPECT_EQ(generated, committed) << "the committed model and scene files differ in number from the generator's output";
    for (const auto& rel : generated) {
        ASSERT_TRUE(fs::exists(Assets() / rel)) << rel << " is generated but not committed";
        EXPECT_EQ(ReadFile(target / rel), ReadFile(Assets() / rel)) << rel << " differs; run tools/scene/generate.py";
        // Byte equality alone would accept a file that is malformed in both trees, so the text is
        // also checked as JSON.
        EXPECT_TRUE(json::Value::accept(ReadFile(target / rel))) << rel << " is not valid JSON";
    }
}

TEST_F(StationContent, EveryReferenceResolves) {
    // Counts the references found. Without the minimum checked at the end, a scene whose
    // references were stored in another form would pass with nothing examined.
    int refs = 0;
    std::vector<std::string> broken;
    for (size_t i = 0; i < scene->Objects().size(); ++i) {
        const json::Value& o = *scene->At(static_cast<int>(i)).data;
        auto cs = o.find("components");
        if (cs == o.end()) continue;
        for (const auto& c : *cs) {
            // Walks the fields with an explicit stack, because references can sit inside lists and
            // nested objects at varying depth. Visiting order does not matter, as results are only
            // counted and collected.
            std::vector<const json::Value*> stack{&c["fields"]};
            while (!stack.empty()) {
                const json::Value* v = stack.back();
                stack.pop_back();
                // A reference is an object whose single key is "ref" with a string value. Other
                // objects and arrays are searched further, so an object with "ref" beside other
                // keys is not taken for a reference itself.
                if (v->is_object() && v->size() == 1 && v->contains("ref") && (*v)["ref"].is_string()) {
                    ++refs;
                    // Resolved from the object that owns the component, because the same reference
                    // text may mean different objects from different places in the tree.
                    if (scene->Resolve(static_cast<int>(i), (*v)["ref"].get<std::string>()) < 0)
                        broken.push_back(scene->At(static_cast<int>(i)).path + " -> " + (*v)["ref"].get<std::string>());
                } else if (v->is_structured()) {
                    for (const auto& e : *v) stack.push_back(&e);
                }
            }
        }
    }
    EXPECT_GT(refs, 500);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(broken.empty()) << broken.size() << " broken, first: " << broken.front();
}

TEST_F(StationContent, RoomsHaveTheirKindsPartsAndTapColliders) {
    auto rooms = Rooms();
    for (int id = 1; id <= 19; ++id) {
        ASSERT_TRUE(rooms.count(id)) << "room " << id << " is missing";
        auto [idx, kind] = rooms[id];
        // Ids 2 to 12 are the transport buildings; 1 and 13 to 19 must use the one-by-one kind. A
        // room of kind RoomLvAll within 1 to 19 therefore fails.
        std::string expected = id >= 2 && id <= 12 ? "RoomMultiTransport" : "RoomLvOneByOne";
        EXPECT_EQ(kind, expected) << "room " << id;
        const json::Value& f = *scene->Component(idx, kind);
        EXPECT_EQ(scene->At(idx).layer, "Buildings") << "room " << id;
        EXPECT_NE(scene->Component(idx, "BoxCollider"), nullptr) << "room " << id << " has no tap collider";
        EXPECT_GE(scene->RefField(idx, f, "placePoint"), 0) << "room " << id;
        EXPECT_GE(scene->RefField(idx, f, "focusPoint"), 0) << "room " << id;
        EXPECT_FALSE(f.value("tempModelName", std::string()).empty()) << "room " << id;
        // The scaffold needs its SHADOW child and must be inactive in the scene file. It is
        // asserted first because both checks use it as an index.
        int scaffold = scene->RefField(idx, f, "buildingObj");
        ASSERT_GE(scaffold, 0) << "room " << id << " has no scaffold";
        EXPECT_GE(scene->Child(scaffold, "SHADOW"), 0) << "room " << id;
        EXPECT_FALSE(scene->At(scaffold).activeSelf) << "scaffolds start hidden";
        // Unresolved entries stay in the list as negative indices, so each one is checked and not
        // just the length.
        for (int o : scene->RefListField(idx, f, "unlockedShowObjs")) EXPECT_GE(o, 0) << "room " << id;
        // Rooms 15 to 19 also need a build mark and an income mark, which the lower ids are not
        // asked for.
        if (id >= 15) {
            EXPECT_GE(scene->RefField(idx, f, "buildMarkObj"), 0) << "shop " << id;
            int mark = scene->RefField(idx, f, "incomeMark");
            ASSERT_GE(mark, 0) << "shop " << id;
            ASSERT_NE(scene->Component(mark, "IncomeMark"), nullptr);
            // The mark stores the room number a second time. A mark copied from another shop would
            // still resolve, and only this comparison shows that it names the wrong room.
            EXPECT_EQ(scene->Component(mark, "IncomeMark")->value("RoomId", -1), id);
        }
    }
    auto reception = scene->WithComponent("Reception");
    // Exactly one, and fatal, since the next line reads element 0.
    ASSERT_EQ(reception.size(), 1u);
    EXPECT_GE(scene->RefField(reception[0], *scene->Component(reception[0], "Reception"), "tip"), 0);
}

TEST_F(StationContent, ParkingSecurityAndSupermarketHoldEnoughItems) {
    auto rooms = Rooms();
    json::Value parking = ReadJson(Assets() / "Configs/ParkingConfigData.json")[0];
    auto levels = Rows(parking["parkingValue"].get<std::string>());
    float mostBays = 0;
    // The first number of each parking level is its bay count. The maximum is taken over all
    // levels, so the test does not depend on the last level being the largest.
    for (auto& r : levels) mostBays = std::max(mostBays, r[0]);
    auto bays = ItemsOf(rooms[1].first, 1);
    // Two separate minimums: one bay per parking level, and as many as the largest bay count. With
    // 10 levels and a largest count of 12, at least 12 bays are needed.
    EXPECT_GE(bays.size(), levels.size()) << "fewer bays than parking levels";
    EXPECT_GE(static_cast<float>(bays.size()), mostBays) << "fewer bays than the largest bay count";
    for (int bay : bays) {
        ASSERT_EQ(ItemKind(bay), "ItemPark");
        const json::Value& f = *scene->Component(bay, "ItemPark");
        // Both paths are looked up from the bay itself, so a car can drive in and out of each one;
        // a bay with a single working path fails.
        EXPECT_TRUE(HasPath(scene->RefField(bay, f, "enterPath"))) << scene->At(bay).path;
        EXPECT_TRUE(HasPath(scene->RefField(bay, f, "leavePath"))) << scene->At(bay).path;
    }

    // The number of rows in the security table is the number of machines the room must be able to
    // hold.
    size_t machines = ReadJson(Assets() / "Configs/SecurityConfig.json").size();
    auto security = ItemsOf(rooms[13].first, 2);
    EXPECT_GE(security.size(), machines) << "fewer security items than machines";
    for (int m : security) {
        EXPECT_EQ(ItemKind(m), "ItemQueue");
        EXPECT_GE(QueuePoints(m), 2);
    }
    // The code indexes machines by their position among the room's items: machine i is item i.
    int itemPos = 0;
    // Children that are not items are skipped without advancing the position, so scenery may stand
    // between machines. Another kind of item there would shift the machines after it.
    for (int c : scene->At(rooms[13].first).children) {
        if (!Item(c)) continue;
        // Fatal because it guards the index on the next line: more items than machines means the
        // room also holds something else.
        ASSERT_LT(static_cast<size_t>(itemPos), security.size()) << "the security room holds other items";
        EXPECT_EQ(c, security[static_cast<size_t>(itemPos++)]);
    }

    // Stays 0 when the table has no row 14, which the assertion after the loop turns into a
    // failure. The fifth number of paymentInfo is used as the supermarket's top level.
    int top = 0;
    for (const auto& row : ReadJson(Assets() / "Configs/SupermarketConfig.json"))
        if (row["id"] == 14) top = static_cast<int>(Floats(row["paymentInfo"].get<std::string>())[4]);
    ASSERT_GT(top, 0);
    int sm = rooms[14].first;
    const json::Value& smf = *scene->Component(sm, "RoomLvOneByOne");
    auto shelves = scene->RefListField(sm, smf, "canUpgradeItems");
    // One shelf to start with and another for every two further levels, using integer division:
    // top level 10 needs 9 / 2 + 1 = 5 shelves, and level 1 needs 1.
    EXPECT_GE(static_cast<int>(shelves.size()), (top - 1) / 2 + 1) << "too few shelves for supermarket level " << top;
    for (int s : shelves) {
        ASSERT_GE(s, 0);
        EXPECT_EQ(Item(s)->value("id", -1), 4);
        // ItemsOf and the room's item positions look at direct children only, so a nested shelf
        // would resolve here yet not be found there.
        EXPECT_EQ(scene->At(s).parent, sm) << "shelves must be direct children of the supermarket";
    }
    // The cashier is reached through the room's checkerItem field, and its item number is then
    // checked so that the field cannot point at a shelf.
    int cashier = scene->RefField(sm, smf, "checkerItem");
    ASSERT_GE(cashier, 0);
    EXPECT_EQ(Item(cashier)->value("id", -1), 13);
    EXPECT_GE(QueuePoints(cashier), 2);
}

TEST_F(StationContent, TransportBuildingsCoverQueuesPlatformsAndVehicles) {
    auto rooms = Rooms();
    // For each building id, the item number of its platforms and then that of its vehicles.
    // Building 8, for example, has platforms numbered 18 and vehicles numbered 19. A table row
    // with another id makes at() throw.
    const std::map<int, std::pair<int, int>> kinds = {{2, {5, 6}},    {3, {7, 8}},    {4, {9, 10}},  {5, {11, 12}},
                                                      {6, {14, 15}},  {7, {16, 17}},  {8, {18, 19}}, {9, {20, 21}},
                                                      {10, {22, 23}}, {11, {24, 25}}, {12, {26, 27}}};
    for (const auto& row : ReadJson(Assets() / "Configs/TransportBuildingConfig.json")) {
        int id = row["id"].get<int>();
        SCOPED_TRACE("building " + std::to_string(id));
        ASSERT_TRUE(rooms.count(id));
        int room = rooms[id].first;
        const json::Value& f = *scene->Component(room, "RoomMultiTransport");
        auto bq = Floats(row["buyQueueInfo"].get<std::string>());
        // Longest queue the table can reach: the second number is the starting length, the third
        // the growth per step, and the sixth the cap on the steps counted from 1. A start of 4,
        // growth of 2 and cap of 5 give 4 + 2 * 4 = 12. The cell needs at least six numbers.
        int longest = static_cast<int>(bq[1] + bq[2] * (bq[5] - 1));
        size_t platformsNeeded = Floats(row["buyPlatform"].get<std::string>()).size();
        // The rows mark the changes between stages, so there is one stage more than there are
        // rows: two rows separated by a bar mean three stages.
        int stages = static_cast<int>(Rows(row["levelStateInfo"].get<std::string>()).size()) + 1;

        int ticket = scene->RefField(room, f, "ticketQueue");
        ASSERT_GE(ticket, 0);
        const json::Value* tq = scene->Component(ticket, "ItemQueue");
        ASSERT_NE(tq, nullptr);
        EXPECT_EQ(tq->value("id", -1), 3);
        EXPECT_TRUE(tq->value("isTicketOffice", false));
        EXPECT_TRUE(tq->value("isCanChangeMaxLength", false));
        // The scene must have room for the fully upgraded queue, not just the starting one, as the
        // standing points come from the authored corners.
        EXPECT_GE(QueuePoints(ticket), longest) << "too few standing points for the longest queue";
        EXPECT_EQ(scene->At(ticket).parent, room);

        auto platforms = scene->RefListField(room, f, "platformQueues");
        EXPECT_GE(platforms.size(), platformsNeeded) << "too few platforms";
        // Ties the room's list to its children: a platform item placed in the room but left out of
        // platformQueues makes the counts differ.
        EXPECT_EQ(ItemsOf(room, kinds.at(id).first).size(), platforms.size());
        std::map<int, int> served;
        for (int p : platforms) {
            ASSERT_GE(p, 0);
            const json::Value* pf = scene->Component(p, "ItemQueue");
            ASSERT_NE(pf, nullptr);
            EXPECT_EQ(pf->value("id", -1), kinds.at(id).first);
            EXPECT_EQ(pf->value("waitForUse", -1), 2);
            EXPECT_GE(QueuePoints(p), 2);
            EXPECT_EQ(scene->At(p).parent, room);
            // Entered with 0 before the vehicles are read, so a platform that no vehicle names is
            // still present in the map and fails the final count.
            served[p] = 0;
        }
        auto vehicles = scene->RefListField(room, f, "transportationItems");
        ASSERT_FALSE(vehicles.empty());
        for (int v : vehicles) {
            ASSERT_GE(v, 0);
            const json::Value* vf = scene->Component(v, "ItemTransportation");
            ASSERT_NE(vf, nullptr);
            EXPECT_EQ(vf->value("id", -1), kinds.at(id).second);
            EXPECT_TRUE(HasPath(scene->RefField(v, *vf, "enterPath")));
            EXPECT_TRUE(HasPath(scene->RefField(v, *vf, "leavePath")));
            // The moving part is a separate reference from the vehicle item, and it is this object
            // that must carry the PathFollower.
            int move = scene->RefField(v, *vf, "move");
            ASSERT_GE(move, 0);
            EXPECT_NE(scene->Component(move, "PathFollower"), nullptr);
            EXPECT_GT(vf->value("maxWaitDuration", 0.0f), 0.0f);
            // The vehicle's own limit must reach the last stage worked out from the table, or the
            // two sources disagree about how far it can be upgraded.
            EXPECT_GE(vf->value("maxGrade", 0), stages);
            for (int p : scene->RefListField(v, *vf, "dependPlatforms")) {
                // Stops before the increment, which would otherwise add a platform of another room
                // to the map and count it as served.
                ASSERT_TRUE(served.count(p)) << "a vehicle serves a platform of another room";
                ++served[p];
            }
            // Models for every stage the building can reach.
            std::string folder = "Buildings/Items/Item_" + std::to_string(vf->value("id", 0)) + "/";
            std::string model = vf->value("tempModelName", std::string());
            // Buildings 4 and 5 use one base template plus a _TOP and a _BODY template per stage.
            // The others use one template per stage: item 19 with model KEYUN_HELI at stage 1
            // needs Buildings/Items/Item_19/KEYUN_HELI_1.
            if (id == 4 || id == 5) {
                EXPECT_TRUE(TemplateExists(folder + model));
                for (int g = 1; g <= stages; ++g) {
                    EXPECT_TRUE(TemplateExists(folder + model + "_" + std::to_string(g) + "_TOP"));
                    EXPECT_TRUE(TemplateExists(folder + model + "_" + std::to_string(g) + "_BODY"));
                }
            } else {
                for (int g = 1; g <= stages; ++g) EXPECT_TRUE(TemplateExists(folder + model + "_" + std::to_string(g))) << model << g;
            }
        }
        // Both 0 and 2 are errors here: a platform without a vehicle is as wrong as one shared by
        // two, or one listed twice by the same vehicle.
        for (auto [p, n] : served) EXPECT_EQ(n, 1) << scene->At(p).path << " must be served by exactly one vehicle";
    }
    auto heli = ReadJson(Assets() / "Buildings/Items/Item_19/KEYUN_HELI_1.json");
    // Searches the serialized text for the state names, so the check does not depend on where in
    // the template they are stored.
    std::string text = heli.dump();
    for (const char* state : {"ZSFJ_FX", "ZSFJ_QF", "ZSFJ_JL"}) EXPECT_NE(text.find(state), std::string::npos) << state;
}

TEST_F(StationContent, BuildingComNamesEverySceneryObject) {
    auto bc = scene->WithComponent("BuildingCom");
    ASSERT_EQ(bc.size(), 1u);
    const json::Value& f = *scene->Component(bc[0], "BuildingCom");
    // Field names as they are spelled in the scene, with their uneven capitals and numbering. A
    // corrected spelling here would no longer match the field and would be reported as missing.
    const char* named[] = {"BusGround1",
                           "BusGround2",
                           "BusGroundBuilding",
                           "trainGround1",
                           "trainGround2",
                           "trainGroundBuilding",
                           "trainUpgrade",
                           "HighRailGround1",
                           "HighRailGround2",
                           "HighRailGroundBuilding",
                           "HighRailUpgrade",
                           "ShipGround1",
                           "ShipGround2",
                           "ShipGroundBuilding",
                           "ShipUpgrade",
                           "OceanLinerGround1",
                           "OceanLinerGround2",
                           "OceanLinerGroundBuilding",
                           "OceanLinerUpgrade",
                           "HelicopterGround1",
                           "HelicopterGround2",
                           "HelicopterGroundBuilding",
                           "HelicopterUpgrade",
                           "BalloonGround1",
                           "BalloonGround2",
                           "BalloonGroundBuilding",
                           "BalloonUpgrade",
                           "RegionalJetGround0",
                           "RegionalJetGround1",
                           "RegionalJetGroundBuilding",
                           "RegionalUpgrade",
                           "PlaneGround2",
                           "PlaneGroundBuilding",
                           "PlaneUpgrade",
                           "RocketGround0",
                           "RocketGround1",
                           "RocketGroundBuilding",
                           "RocketUpgrade",
                           "hallDoor",
                           "trainFence",
                           "shipAreaDoor",
                           "HelicopterDoor",
                           "planeAreaDoor",
                           "longBusChecker",
                           "barrierGateAnim"};
    for (const char* key : named) {
        int obj = scene->RefField(bc[0], f, key);
        EXPECT_GE(obj, 0) << key << " is missing";
        // The index is tested again because the check above is non-fatal, and a missing object
        // must not be passed to At. Only names containing "GroundBuilding" have to be inactive;
        // the others may be in either state.
        if (obj >= 0 && std::string(key).find("GroundBuilding") != std::string::npos) {
            EXPECT_FALSE(scene->At(obj).activeSelf) << key << " must be authored hidden";
        }
    }
    int gate = scene->RefField(bc[0], f, "barrierGateAnim");
    ASSERT_GE(gate, 0);
    ASSERT_NE(scene->Component(gate, "Animator"), nullptr);
    // The whole component is turned into text and searched, so both gate states must occur
    // somewhere in it, whatever its inner layout.
    std::string states = scene->Component(gate, "Animator")->dump();
    EXPECT_NE(states.find("DZ_Open"), std::string::npos);
    EXPECT_NE(states.find("DZ_Close"), std::string::npos);

    // The scene field that holds the queue rails of each transport building, by building id. A
    // building added to the table needs an entry here, as at() throws for an unknown id.
    const std::map<int, std::string> lists = {{2, "shortBusList"},        {3, "longBusList"},      {4, "trainList"},
                                              {5, "highTrainList"},       {6, "shipQueueList"},    {7, "oceanLinerQueueList"},
                                              {8, "helicopterQueueList"}, {9, "balloonQueueList"}, {10, "regionalQueueList"},
                                              {11, "planeQueueList"},     {12, "rocketQueueList"}};
    for (const auto& row : ReadJson(Assets() / "Configs/TransportBuildingConfig.json")) {
        // The same sixth number that limits the queue length in the transport test. There must be
        // at least one rail object for each step up to that cap, so a cap of 5 needs five rails.
        int cap = static_cast<int>(Floats(row["buyQueueInfo"].get<std::string>())[5]);
        auto rails = scene->RefListField(bc[0], f, lists.at(row["id"].get<int>()));
        EXPECT_GE(static_cast<int>(rails.size()), cap) << lists.at(row["id"].get<int>()) << " does not cover the queue cap";
        for (int r : rails) EXPECT_GE(r, 0);
    }
    // Collects the rooms that have an effect, then requires each manager's target to be among
    // them. The check runs one way, so an effect for a room without a manager is accepted.
    std::set<int> effectRooms;
    for (const auto& e : f["managerEffects"]) {
        effectRooms.insert(e["roomID"].get<int>());
        // The entry is passed as the field holder, but its reference is resolved from the
        // BuildingCom object that contains the list.
        EXPECT_GE(scene->RefField(bc[0], e, "effect"), 0);
    }
    for (const auto& m : ReadJson(Assets() / "Configs/ManagerConfig.json"))
        EXPECT_TRUE(effectRooms.count(m["targetBuilding"].get<int>())) << "no manager effect for room " << m["targetBuilding"];
    ASSERT_TRUE(f["areaSounds"].is_array());
    for (const auto& s : f["areaSounds"]) EXPECT_GE(scene->RefField(bc[0], s, "point"), 0);
}

TEST_F(StationContent, PublicPointsAndGlobalPathsArePlaced) {
    auto pp = scene->WithComponent("PublicPoints");
    ASSERT_EQ(pp.size(), 1u);
    const json::Value& f = *scene->Component(pp[0], "PublicPoints");
    // Each list must have entries and each entry must resolve; checking the length alone would
    // accept a list of broken references.
    for (const char* key : {"customerStartPoints", "customerIdlePoints", "outsideIdlePoints"}) {
        auto list = scene->RefListField(pp[0], f, key);
        EXPECT_FALSE(list.empty()) << key;
        for (int p : list) EXPECT_GE(p, 0) << key;
    }
    auto exits = scene->RefListField(pp[0], f, "insideLeavePoint");
    // One exit for each navigation graph, in graph order. The reachability test uses the graph
    // number as the index into this list.
    ASSERT_EQ(exits.size(), 2u);
    EXPECT_GE(scene->RefField(pp[0], f, "enterStationPoint"), 0);
    EXPECT_GT(f.value("idlePointRange", 0.0f), 0.0f);
    // Collects the rooms with a patrol path, so that a manager added to the table without a path
    // in the scene is noticed. Each path needs at least one point.
    std::set<int> patrolled;
    for (const auto& m : f["managerPathList"]) {
        patrolled.insert(m["roomID"].get<int>());
        EXPECT_FALSE(scene->RefListField(pp[0], m, "pointList").empty());
    }
    for (const auto& m : ReadJson(Assets() / "Configs/ManagerConfig.json"))
        EXPECT_TRUE(patrolled.count(m["targetBuilding"].get<int>())) << "no patrol path for room " << m["targetBuilding"];
    // Paths without a global name add an empty string to the set, which does no harm because only
    // the two taxi names are looked up.
    std::set<std::string> globals;
    for (int p : scene->WithComponent("Path")) globals.insert(scene->Component(p, "Path")->value("globalName", std::string()));
    EXPECT_TRUE(globals.count("TaxiStartPath"));
    EXPECT_TRUE(globals.count("TaxiLeavePath"));
}

TEST_F(StationContent, EntityModelsExistForEveryLookCarAndManager) {
    // Adds one for each template found: 13 families with 3 variants each give the 39 expected
    // below. A new family has to change both the list and that number.
    int looks = 0;
    for (const char* fam : {"BL", "DJ", "GF", "GR", "GRIL", "HJT", "JT", "KD", "LF", "SS", "WY", "XF", "YD"})
        for (int v = 1; v <= 3; ++v) looks += TemplateExists(std::string("Entities/Customers/KY_NPC_") + fam + "_" + std::to_string(v));
    EXPECT_EQ(looks, 39);
    std::vector<std::string> cars = {"CAR_1_1", "CAR_1_5", "CAR_1_9", "CAR_1_10", "CAR_1_11", "CAR_1_6",
                                     "CAR_1_7", "CAR_1_8", "CAR_1_2", "CAR_1_3",  "CAR_1_4"};
    // Adds 5 * 4 = 20 names to the 11 listed by hand, 31 cars in total. The first group is written
    // out because it has 11 variants and not 4.
    for (int a = 2; a <= 6; ++a)
        for (int b = 1; b <= 4; ++b) cars.push_back("CAR_" + std::to_string(a) + "_" + std::to_string(b));
    for (const auto& c : cars) EXPECT_TRUE(TemplateExists("Entities/CAR/" + c)) << c;
    // Id 0 is checked in addition to the managers in the table, so its model must exist even
    // though no row asks for it.
    std::vector<int> ids{0};
    for (const auto& m : ReadJson(Assets() / "Configs/ManagerConfig.json")) ids.push_back(m["id"].get<int>());
    for (int id : ids) {
        std::string asset = "Entities/RoleManagers/KY_NPC_JL_" + std::to_string(id);
        ASSERT_TRUE(TemplateExists(asset)) << asset;
        // A model template is read with the same index builder as the scene. Its root is object 0,
        // so "Effect" must be a direct child of the root and not sit deeper in the model.
        auto model = SceneIndex::Build(ReadJson(Assets() / (asset + ".json")));
        ASSERT_TRUE(model);
        EXPECT_GE(model->Child(0, "Effect"), 0) << asset << " has no \"Effect\" child";
    }
}

namespace {

// True when a complete route on the active graph joins a and b through polygons of the tag mask.
bool Reachable(const nav::NavWorld& world, const Vec3& a, const Vec3& b, uint16_t mask, std::string* why) {
    dtNavMeshQuery query;
    // The comma expression records the reason and then returns false; the later exits use the same
    // form. The reason is written only on failure, so it means something only right after a false
    // result, and the pointer must not be null.
    if (dtStatusFailed(query.init(world.DetourMesh(), 4096))) return *why = "query init", false;
    dtQueryFilter filter;
    // A polygon is accepted when it shares a bit with the mask, one bit per tag: mask 1 admits tag
    // 0 only, and mask 3 admits tags 0 and 1.
    filter.setIncludeFlags(mask);
    // Half sizes of the search box around each point: 1.5 to each side and 2 up and down. A point
    // may lie slightly off the mesh, but not farther than this.
    const float ext[3] = {1.5f, 2.0f, 1.5f};
    float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, na[3], nb[3];
    dtPolyRef ra = 0, rb = 0;
    query.findNearestPoly(pa, ext, &filter, &ra, na);
    query.findNearestPoly(pb, ext, &filter, &rb, nb);
    // Detour leaves the reference at 0 when no accepted polygon lies within the box, so this also
    // catches a point that stands on ground of the wrong tag.
    if (!ra) return *why = "start off the mesh", false;
    if (!rb) return *why = "end off the mesh", false;
    std::vector<dtPolyRef> path(4096);
    int n = 0;
    dtStatus st = query.findPath(ra, rb, na, nb, &filter, path.data(), &n, static_cast<int>(path.size()));
    // findPath also succeeds with a partial route that ends at the polygon nearest the goal. Only
    // a last polygon equal to the goal's proves that the two points are joined.
    if (dtStatusFailed(st) || n == 0 || path[static_cast<size_t>(n - 1)] != rb) return *why = "no route", false;
    return true;
}

} // namespace

TEST_F(StationContent, ExitPointsAreReachableOnTagZeroFromEveryInsidePlace) {
    auto graphs = mapview::CollectNavGraphs(*scene);
    // Fatal because the loop below indexes the graphs with 0 and 1, and each needs its own exit
    // from the list of two.
    ASSERT_EQ(graphs.size(), 2u);
    auto pp = scene->WithComponent("PublicPoints");
    ASSERT_EQ(pp.size(), 1u);
    const json::Value& f = *scene->Component(pp[0], "PublicPoints");
    auto exits = scene->RefListField(pp[0], f, "insideLeavePoint");
    ASSERT_EQ(exits.size(), 2u);
    auto rooms = Rooms();
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE("graph " + std::to_string(g));
        nav::NavWorld world;
        // A new world is loaded in each pass, so the routes of one graph cannot help a place that
        // is cut off in the other.
        auto status = world.Load(graphs, g);
        ASSERT_TRUE(status) << status.message;
        Vec3 exit = scene->At(exits[static_cast<size_t>(g)]).position;
        std::string why;
        // Every tag-0 shape of the graph, by its centre.
        for (const auto& shape : graphs[static_cast<size_t>(g)].shapes) {
            if (shape.tag != 0) continue;
            // The centre is the average of the outline's corners at height 0: corners (0,0),
            // (4,0), (4,2) and (0,2) give (2,1). Because the height is set to 0, the ground must
            // lie within the vertical search range of Reachable.
            Vec3 c;
            for (auto p : shape.outline) c += Vec3{p.x, 0, p.z};
            c = c / static_cast<float>(shape.outline.size());
            EXPECT_TRUE(Reachable(world, c, exit, 1, &why)) << "(" << c.x << ", " << c.z << "): " << why;
        }
        // The places passengers stand inside: security use points, hall idle points, and the use points
        // and line heads of every building open on this graph.
        for (int p : scene->RefListField(pp[0], f, "customerIdlePoints"))
            EXPECT_TRUE(Reachable(world, scene->At(p).position, exit, 1, &why)) << scene->At(p).path << ": " << why;
        for (int m : ItemsOf(rooms[13].first, 2)) {
            // Routes start from the use point and not from the machine's own position, since that
            // is where the passenger stands.
            int up = scene->RefField(m, *scene->Component(m, "ItemQueue"), "usedPoint");
            EXPECT_TRUE(Reachable(world, scene->At(up).position, exit, 1, &why)) << scene->At(m).path << ": " << why;
        }
        for (int id = 2; id <= 12; ++id) {
            if (g == 0 && id == 3) continue; // the long-distance bus area opens with graph 1
            int room = rooms[id].first;
            for (int c : scene->At(room).children) {
                const json::Value* item = Item(c);
                // Vehicles are left out; the ticket queue and the platforms remain, and each of
                // them must have a use point that resolves.
                if (!item || ItemKind(c) == "ItemTransportation") continue;
                int up = scene->RefField(c, *item, "usedPoint");
                EXPECT_TRUE(Reachable(world, scene->At(up).position, exit, 1, &why)) << scene->At(c).path << ": " << why;
            }
        }
        // From the road, passengers (tags 0 and 1) reach the entrance and every security line.
        int enter = scene->RefField(pp[0], f, "enterStationPoint");
        for (int s : scene->RefListField(pp[0], f, "customerStartPoints")) {
            // Mask 3 lets the route cross the ground of tag 1 between the road and the entrance,
            // which mask 1 would refuse.
            EXPECT_TRUE(Reachable(world, scene->At(s).position, scene->At(enter).position, 3, &why)) << scene->At(s).path << ": " << why;
            // The reverse check, with the mask for tag 0 alone: a route from the road to the exit
            // would mean that inside walkers could wander out onto the road.
            EXPECT_FALSE(Reachable(world, scene->At(s).position, exit, 1, &why)) << "the road must not be tag 0";
        }
        // People arriving by car start from a parking bay, so each bay must also have a route to
        // the entrance with the road mask.
        for (int bay : ItemsOf(rooms[1].first, 1))
            EXPECT_TRUE(Reachable(world, scene->At(bay).position, scene->At(enter).position, 3, &why)) << scene->At(bay).path;
    }
}
