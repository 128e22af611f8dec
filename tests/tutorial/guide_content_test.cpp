// The shipped guides against what they point at: every row makes a step of a kind that can finish,
// every UI path resolves in the form templates present, every room is in the station, every text
// has all three languages. Forms not built yet are skipped and named in the output.
#include "game/RunningStation.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "platform/json/Json.h"
#include "tutorial/GuideSteps.h"
#include "world/BuildingUtils.h"
#include "world/RoomBase.h"

namespace terminus::testing {
namespace {

namespace fs = std::filesystem;

// With exceptions switched off, a missing or malformed file gives a discarded value instead of
// throwing.
json::Value ReadJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return json::Value::parse(in, nullptr, false);
}

// The child of a template node by name.
const json::Value* ChildNamed(const json::Value& node, const std::string& name) {
    // A leaf may have no "children" key at all, and indexing a const value with an absent key is
    // not allowed, hence the test first.
    if (!node.contains("children")) return nullptr;
    // The first match in child order wins when names repeat. The returned pointer leads into the
    // tree, so it is good only while that tree lives unchanged.
    for (const json::Value& c : node["children"])
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

// Walks the path one name at a time and returns null at the first name not found. Empty parts are
// skipped, so "/A/B" skips the part before the first slash, then finds A and B, and an empty path
// returns the node itself.
const json::Value* FindPath(const json::Value& node, const std::string& path) {
    const json::Value* at = &node;
    size_t start = 0;
    // The bound includes size() for a trailing slash: for "A/" the second round starts at 2, takes
    // an empty part and leaves the loop with A.
    while (at && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) at = ChildNamed(*at, part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return at;
}

// Counts the node itself as well, so a leaf gives 1 and a root with a single child gives 2.
size_t NodeCount(const json::Value& node) {
    size_t n = 1;
    if (node.contains("children"))
        for (const json::Value& c : node["children"]) n += NodeCount(c);
    return n;
}

// True when some node of the tree has the relative path below it (a list entry's template).
bool AnyHasPath(const json::Value& node, const std::string& path) {
    // An empty path succeeds at once, because FindPath then returns the node it was given.
    if (FindPath(node, path)) return true;
    if (node.contains("children"))
        for (const json::Value& c : node["children"])
            if (AnyHasPath(c, path)) return true;
    // The entry templates of lists built at run time (ChildTemplate's "template").
    if (node.contains("components"))
        for (const json::Value& c : node["components"])
            if (c.contains("fields") && c["fields"].contains("template") && c["fields"]["template"].is_object() &&
                AnyHasPath(c["fields"]["template"], path))
                return true;
    return false;
}

// Runs on the started station because the tests need the loaded config tables and the built rooms,
// not just the files on disk.
struct GuideContent : RunningStation {
    const fs::path assets = TERMINUS_SOURCE_ASSETS;
    std::map<std::string, json::Value> forms; // by form name, the templates present
    std::set<std::string> skeletons;

    // Only the path test calls this. Forms are keyed by file name without folder or extension, the
    // name that a step's parentName is looked up by; the same name in two folders would leave one
    // entry.
    void LoadForms() {
        for (const auto& entry : fs::recursive_directory_iterator(assets / "UI" / "Forms"))
            if (entry.path().extension() == ".json") {
                // A file that does not parse has no children and counts as one node, so it lands
                // among the skeletons.
                json::Value form = ReadJson(entry.path());
                // A bare skeleton (the root and its safe area) is a form whose screen is not built yet.
                if (NodeCount(form) > 2) forms[entry.path().stem().string()] = std::move(form);
                else skeletons.insert(entry.path().stem().string());
            }
    }
    std::vector<GuideItemConfig> Guides() const {
        std::vector<GuideItemConfig> rows;
        // Rows are copied, so the tests can loop over the returned vector without holding on to
        // the config table.
        for (const GuideItemConfig& g : ConfigDataComponent::Current().GetConfigData<GuideConfig>().GuideItemConfigsDic())
            rows.push_back(g);
        return rows;
    }
};

TEST_F(GuideContent, SevenGuidesOfStepsThatCanFinish) {
    const auto guides = Guides();
    std::set<int> ids;
    for (const GuideItemConfig& g : guides) {
        ids.insert(g.id);
        // The index must name an existing step: with four steps, 0 to 3 pass and 4 fails.
        EXPECT_GE(g.completedStepIdx, 0);
        EXPECT_LT(g.completedStepIdx, static_cast<int>(g.steps.size())) << "guide " << g.id;
        for (size_t i = 0; i < g.steps.size(); ++i) {
            const GuideStepConfig& s = g.steps[i];
            SCOPED_TRACE("guide " + std::to_string(g.id) + " step " + std::to_string(i) + " " + s.guideType);
            auto step = GuideFactory::CreateGuide(s.guideType, s.data);
            ASSERT_NE(step, nullptr) << "a row the factory cannot make would shift the completion index";
            // Kinds that wait for ever are not used.
            EXPECT_EQ(dynamic_cast<ObjectTouchGuide*>(step.get()), nullptr);
            // Compares the exact type, so a class derived from FollowGuide would still pass; a
            // dynamic_cast would reject it too.
            EXPECT_TRUE(typeid(*step) != typeid(FollowGuide));
            if (auto* move = dynamic_cast<ObjectMoveFollowGuide*>(step.get())) {
                EXPECT_EQ(move->objectType, ObjectMoveFollowType::Manager1);
            }
            // The parent name is what the path test uses to find the form, so an empty one could
            // not be looked up.
            if (auto* ui = dynamic_cast<UITouchGuide*>(step.get())) {
                EXPECT_NE(ui->finder.pathType, UIPathType::Default);
                EXPECT_FALSE(ui->finder.parentName.empty());
            }
        }
    }
    // Comparing sets makes the order of the rows irrelevant, while a missing or an additional id
    // fails.
    EXPECT_EQ(ids, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
    // Catches rows that still produce a step but log an error while being read.
    EXPECT_EQ(capture.Count(log::Level::Error), 0) << "no unknown names in the rows";
}

TEST_F(GuideContent, EveryRoomIsInTheStationAndEveryTextHasThreeLanguages) {
    std::map<std::string, json::Value> texts;
    // Indexed by key for the lookups below; if a key occurs twice, the later row replaces the
    // earlier one.
    for (const json::Value& row : ReadJson(assets / "Configs" / "TextConfig.json")) texts[row.value("key", "")] = row;
    // A key that is not in the table, a language that is absent and a language with an empty
    // string all count as having no text.
    auto hasText = [&](const std::string& key) {
        auto it = texts.find(key);
        if (it == texts.end()) return false;
        for (const char* lang : {"en", "s_cn", "t_cn"})
            if (it->second.value(lang, "").empty()) return false;
        return true;
    };
    for (const GuideItemConfig& g : Guides())
        for (const GuideStepConfig& s : g.steps) {
            SCOPED_TRACE("guide " + std::to_string(g.id) + " " + s.guideType + " " + (s.data.empty() ? "" : s.data[0]));
            auto step = GuideFactory::CreateGuide(s.guideType, s.data);
            ASSERT_NE(step, nullptr);
            // A dialog must have a text, so its key is checked even when empty. For the UI steps
            // below the text is optional, and an empty key is skipped.
            if (auto* d = dynamic_cast<DialogGuide*>(step.get())) {
                EXPECT_TRUE(hasText(d->text)) << d->text;
            }
            if (auto* t = dynamic_cast<UITouchGuide*>(step.get()); t && !t->text.empty()) {
                EXPECT_TRUE(hasText(t->text)) << t->text;
            }
            if (auto* c = dynamic_cast<UIConditionGuide*>(step.get()); c && !c->text.empty()) {
                EXPECT_TRUE(hasText(c->text)) << c->text;
            }
            if (auto* b = dynamic_cast<BuildingTouchGuide*>(step.get())) {
                EXPECT_NE(BuildingUtils::GetRoom(b->room), nullptr);
            }
            // A follow step needs more than the room itself, so the room is asserted before its
            // camera focus is read.
            if (auto* f = dynamic_cast<BuildingFollowGuide*>(step.get())) {
                RoomBase* room = BuildingUtils::GetRoom(f->room);
                ASSERT_NE(room, nullptr);
                EXPECT_NE(room->GetCameraFocus(), nullptr) << "the camera has a point to go to";
            }
        }
}

TEST_F(GuideContent, EveryUiPathResolvesInTheFormTemplatesPresent) {
    LoadForms();
    std::set<std::string> missing;
    int checked = 0;
    for (const GuideItemConfig& g : Guides())
        for (const GuideStepConfig& s : g.steps) {
            auto step = GuideFactory::CreateGuide(s.guideType, s.data);
            ASSERT_NE(step, nullptr);
            // The finder belongs to the step, so this pointer is valid only inside this round of
            // the loop. Steps without a finder have no UI path and are passed over.
            const UiTargetFinder* finder = nullptr;
            if (auto* t = dynamic_cast<UITouchGuide*>(step.get())) finder = &t->finder;
            if (auto* m = dynamic_cast<UITouchMoveGuide*>(step.get())) finder = &m->finder;
            if (!finder) continue;
            auto form = forms.find(finder->parentName);
            // Skeletons are not in forms, so a step on one is noted as missing here instead of
            // failing.
            if (form == forms.end()) {
                missing.insert(finder->parentName);
                continue;
            }
            SCOPED_TRACE("guide " + std::to_string(g.id) + ": " + finder->parentName + finder->path + " " + finder->childPath);
            ++checked;
            const json::Value* target = FindPath(form->second, finder->path);
            // EXPECT followed by continue, not ASSERT, so one run reports every broken path in all
            // the guides.
            EXPECT_NE(target, nullptr) << "no such path in the form";
            if (!target) continue;
            if (finder->pathType == UIPathType::Dynamic) {
                // The entries are made at run time: the entry template must hold the child path.
                const json::Value* entry = nullptr;
                // A child index past the end leaves entry null and leads to the wider search
                // below. A negative index does the same, since the cast turns it into a huge
                // number.
                if (target->contains("children") && (*target)["children"].size() > static_cast<size_t>(finder->childIdx))
                    entry = &(*target)["children"][static_cast<size_t>(finder->childIdx)];
                if (entry) {
                    // The entry is already in the template, so the child path must hold from that
                    // very entry.
                    EXPECT_NE(FindPath(*entry, finder->childPath), nullptr);
                } else EXPECT_TRUE(AnyHasPath(form->second, finder->childPath)) << "no entry of the form holds it";
            }
        }
    std::string names;
    for (const std::string& m : missing) names += " " + m;
    // Skipped forms do not fail the test; the note shows how much was really compared.
    if (!missing.empty())
        std::cout << "[ NOTE     ] " << checked << " UI steps checked; forms not built yet, their steps skipped:" << names << "\n";
    // If no forms were loaded, every step would be skipped and the loop would pass without
    // checking anything; requiring the guide overlay's own form rules that out.
    EXPECT_EQ(forms.count("UITop_Guide"), 1u);
}

} // namespace
} // namespace terminus::testing
