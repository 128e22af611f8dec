// The tutorial finds the facility panels' buttons by path: every guide step that touches one of these
// forms resolves to a shown button when the panel is in the state the guide leads to.
#include "FacilityUiFixture.h"

#include <fstream>
#include <sstream>

#include "platform/ui/Controls.h"

namespace terminus::testing {
namespace {

// Collects the Touch steps on UI forms from the guide config, then opens the matching form for
// each one and walks to the object it names. The path leads from the form to an object; if
// childPath is set, childIdx picks one of that object's children and childPath goes on from there,
// otherwise childIdx is unused. Steps for forms outside the test's map are skipped.
struct Target {
    std::string form, path, childPath;
    int childIdx;
};

std::vector<Target> GuideTargets() {
    std::ifstream in(std::string(TERMINUS_SOURCE_ASSETS) + "/Configs/GuideConfig.json");
    std::stringstream text;
    text << in.rdbuf();
    auto guides = json::Parse(text.str());
    std::vector<Target> out;
    // A config that can't be parsed yields no targets, which the final count of 12 then reports as
    // a failure.
    if (!guides) return out;
    for (const auto& guide : *guides)
        for (const auto& step : guide["steps"]) {
            const auto& d = step["data"];
            // The size check has to precede the indexing, as fields up to d[7] are read below.
            if (step["guideType"] != "Touch" || d.size() < 8 || d[0] != "UI") continue;
            out.push_back({d[3].get<std::string>(), d[4].get<std::string>(), d[7].get<std::string>(), std::stoi(d[6].get<std::string>())});
        }
    return out;
}

TEST_F(FacilityUi, EveryGuideStepOnAFacilityFormFindsItsButton) {
    BuildNow(2);
    const std::map<std::string, UserData> forms = {
        {"UIView_Administration", {}},
        {"UIPopup_Security", {}},
        {"UIPopup_ShopBuild", UserData(std::string("14"))},
        {"UIPopup_TransportBuilding", UserData(2)},
        {"UIPopup_ParkingLotUpgrade", {}},
    };
    int checked = 0;
    for (const Target& t : GuideTargets()) {
        auto f = forms.find(t.form);
        if (f == forms.end()) continue; // the other screens' steps
        SCOPED_TRACE(t.form + t.path + " " + std::to_string(t.childIdx) + " " + t.childPath);
        Open(t.form, f->second);
        UIForm* form = Form(t.form);
        ASSERT_NE(form, nullptr);
        // Drops the leading slash, since Find searches below the form's object: "/Panel/X" becomes
        // "Panel/X".
        SceneObject* target = form->Object().Find(t.path.substr(1));
        ASSERT_NE(target, nullptr);
        if (!t.childPath.empty()) {
            const auto children = target->Children();
            // A negative index turns into a huge size_t here and fails too.
            ASSERT_LT(static_cast<size_t>(t.childIdx), children.size());
            target = children[static_cast<size_t>(t.childIdx)]->Find(t.childPath);
            ASSERT_NE(target, nullptr);
        }
        EXPECT_NE(target->GetComponent<Button>(), nullptr);
        ++checked;
        MyGameEntry::UI().CloseUIForm(form);
        Seconds(0.6f);
    }
    EXPECT_EQ(checked, 12); // guides 1 to 5
}

} // namespace
} // namespace terminus::testing
