// Every facility form in the three languages and both orientations: each text shown fits its box (best
// fit included) and each shown widget of a popup lies on the screen.
#include "FacilityUiFixture.h"

#include "config/TextManager.h"
#include "economy/SupermarketDataMgr.h"
#include "platform/input/Screen.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

namespace terminus::testing {
namespace {

// The data says which building or shop the form is opened for; forms that need none get an empty
// value.
struct FormCase {
    const char* form;
    UserData data;
};

void CollectOverflows(SceneObject& o, const std::string& path, std::vector<std::string>& out) {
    // An inactive object hides its whole subtree, so the walk stops here and hidden texts are not
    // measured.
    if (!o.ActiveInHierarchy()) return;
    // Pictograms of the icon font (one private-use character) are drawn centred and may exceed their box.
    auto isGlyph = [](const std::string& s) { return s.size() == 3 && static_cast<unsigned char>(s[0]) == 0xEF; };
    // Characters from U+F000 up take three UTF-8 bytes starting with 0xEF. A single common Chinese
    // character also takes three bytes but starts lower, between 0xE4 and 0xE9, so it is still
    // measured.
    if (Text* t = o.GetComponent<Text>(); t && !t->GetText().empty() && !isGlyph(t->GetText())) {
        const RectTransform* rt = o.GetComponent<RectTransform>();
        const UiRect r = rt->Rect();
        if (!t->Layout().Fits({r.width, r.height}))
            out.push_back(path + " '" + t->GetText() + "' needs " + std::to_string(t->Layout().size.x) + "x" +
                          std::to_string(t->Layout().size.y) + " in " + std::to_string(r.width) + "x" + std::to_string(r.height));
    }
    // The path grows with each level, so a failure names the exact widget.
    for (SceneObject* c : o.Children()) CollectOverflows(*c, path + "/" + c->Name(), out);
}

TEST_F(FacilityUi, EveryFacilityFormFitsInEveryLanguageAndOrientation) {
    BuildNow(2);
    SetBalance(EnumCurrency::Coin, 1e6f);
    // Built shops open the upgrade panel. Shop 15 is left unbuilt so that the build panel has
    // something to show.
    for (int room : {14, 17}) {
        SupermarketDataMgr::instance().BuildShop(room);
        SupermarketDataMgr::instance().FinishBuildNow(room);
    }
    SupermarketDataMgr::instance().BuildShop(18); // stays locked behind its prerequisite: the build panel
    // The transport panel takes its building as a number, the shop panels take theirs as text.
    // Nine entries in three languages and two sizes make 54 openings.
    const FormCase forms[] = {
        {"UIPopup_TransportBuilding", UserData(2)},
        {"UIPopup_ParkingLotUpgrade", {}},
        {"UIPopup_Security", {}},
        {"UIPopup_ShopBuild", UserData(std::string("15"))},
        {"UIPopup_ShopUpgrade", UserData(std::string("14"))},
        {"UIPopup_ShopUpgrade", UserData(std::string("17"))},
        {"UIView_Administration", {}},
        {"UIView_TransportUpgrade", {}},
        {"UIPopup_Rating", {}},
    };
    const std::pair<int, int> sizes[] = {{720, 1280}, {1280, 720}};
    const LanguageType languages[] = {LanguageType::English, LanguageType::ChineseSimplified, LanguageType::ChineseTraditional};
    for (const auto& [w, h] : sizes) {
        // Size and language are set before the form opens, so its layout is worked out for them
        // from the start.
        Screen::Current().SetSize(w, h);
        for (LanguageType language : languages) {
            TextManager::instance().ChangeCurLanguageType(language);
            for (const FormCase& f : forms) {
                SCOPED_TRACE(std::string(f.form) + " " + std::to_string(w) + "x" + std::to_string(h) + " language " +
                             std::to_string(static_cast<int>(language)));
                Open(f.form, f.data);
                UIForm* form = Form(f.form);
                ASSERT_NE(form, nullptr);
                std::vector<std::string> overflows;
                CollectOverflows(form->Object(), f.form, overflows);
                // One failure for each text, without ending the test, so a single run lists every
                // overflow.
                for (const auto& o : overflows) ADD_FAILURE() << o;
                // The popups keep their content in a child called Panel; a form without one gets
                // just the text check.
                if (SceneObject* panel = form->Object().Find("Panel")) {
                    const UiRect r = UiSystem::ScreenRect(*panel->GetComponent<RectTransform>());
                    EXPECT_GE(r.x, 0);
                    EXPECT_GE(r.y, 0);
                    EXPECT_LE(r.x + r.width, static_cast<float>(w));
                    EXPECT_LE(r.y + r.height, static_cast<float>(h));
                }
                MyGameEntry::UI().CloseUIForm(form);
                // Forms are looked up by name, and the same one may come next (shop 14, then 17),
                // so the old one has to be gone first.
                Seconds(0.6f);
            }
        }
    }
}

} // namespace
} // namespace terminus::testing
