/*
 * Plays a timed script against the running game and writes one result line per action. Parse,
 * which LoadFile also goes through, checks the whole text and fills _actions; Update, called with
 * the game time, then runs the entries that are due from _next on. It handles hold, screenshot and
 * key itself and passes the others to Run, which leads to a tap, a click, a form, the language, a
 * repair or the ActionTable. Results are plain text: "done" when the action worked, otherwise the
 * reason.
 */
#include "game/Script.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "config/TextManager.h"
#include "core/MyGameEntry.h"
#include "core/Outcome.h"
#include "core/UIComponent.h"
#include "economy/ManagerDataMgr.h"
#include "economy/OfflineEarnings.h"
#include "economy/ParkingDataMgr.h"
#include "economy/SecurityDataMgr.h"
#include "economy/StoreDataMgr.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "economy/TransportUpgradeDataMgr.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Selectable.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/UiSystem.h"
#include "tasks/TaskUtils.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"

namespace terminus {
namespace {

using Args = std::vector<int>;

// Parse compares argc with the number of arguments, so run can index its Args without a check of
// its own.
struct ActionEntry {
    int argc; // integer arguments
    std::function<Outcome(const Args&)> run;
};

// The table is built at the first call and kept. Its entries ask for instance() when they run, so
// building the table neither creates nor holds a manager. A new operation with whole-number
// arguments needs an entry here only: Parse, Run and KnownActions all work from this map.
const std::map<std::string, ActionEntry>& ActionTable() {
    static const std::map<std::string, ActionEntry> table{
        {"Build", {1, [](const Args& a) { return TransportBuildingDataMgr::instance().Build(a[0]); }}},
        {"FinishBuildNow", {1, [](const Args& a) { return TransportBuildingDataMgr::instance().FinishBuildNow(a[0]); }}},
        {"UpgradeLevel", {1, [](const Args& a) { return TransportBuildingDataMgr::instance().UpgradeLevel(a[0]); }}},
        {"UpgradeItem", {2, [](const Args& a) { return TransportBuildingDataMgr::instance().UpgradeItem(a[0], a[1]); }}},
        {"UpgradeStation", {0, [](const Args&) { return TransportUpgradeDataMgr::instance().UpgradeStation(); }}},
        {"UpgradeParking", {1, [](const Args& a) { return ParkingDataMgr::instance().UpgradeItem(a[0]); }}},
        {"BuyMachine", {1, [](const Args& a) { return SecurityDataMgr::instance().BuyMachine(a[0]); }}},
        {"UpgradeMachine", {1, [](const Args& a) { return SecurityDataMgr::instance().UpgradeMachine(a[0]); }}},
        {"FinishMachineNow", {1, [](const Args& a) { return SecurityDataMgr::instance().FinishBuildNow(a[0]); }}},
        {"BuildShop", {1, [](const Args& a) { return SupermarketDataMgr::instance().BuildShop(a[0]); }}},
        {"FinishShopNow", {1, [](const Args& a) { return SupermarketDataMgr::instance().FinishBuildNow(a[0]); }}},
        {"UpgradeGoods", {2, [](const Args& a) { return SupermarketDataMgr::instance().UpgradeGoods(a[0], a[1]); }}},
        {"UpgradeCashier", {0, [](const Args&) { return SupermarketDataMgr::instance().UpgradeCashier(); }}},
        {"CollectIncome", {1, [](const Args& a) { return SupermarketDataMgr::instance().CollectIncome(a[0]); }}},
        {"Recruit", {1, [](const Args& a) { return ManagerDataMgr::instance().Recruit(a[0]); }}},
        {"Assign", {1, [](const Args& a) { return ManagerDataMgr::instance().Assign(a[0]); }}},
        {"Unassign", {1, [](const Args& a) { return ManagerDataMgr::instance().Unassign(a[0]); }}},
        {"Activate", {1, [](const Args& a) { return ManagerDataMgr::instance().Activate(a[0]); }}},
        {"UpgradeManager", {1, [](const Args& a) { return ManagerDataMgr::instance().Upgrade(a[0]); }}},
        {"SpeedUpManager", {1, [](const Args& a) { return ManagerDataMgr::instance().SpeedUp(a[0]); }}},
        {"ClaimTask", {1, [](const Args& a) { return TaskUtils::ClaimTask(a[0]); }}},
        {"ClaimTaskGroup", {0, [](const Args&) { return TaskUtils::ClaimTaskGroup(); }}},
        {"BuyStoreItem", {1, [](const Args& a) { return StoreDataMgr::instance().Buy(a[0]); }}},
        {"CollectOffline", {0, [](const Args&) { return OfflineEarnings::Collect(OfflineCollectKind::Single); }}},
    };
    return table;
}

std::string Describe(const Outcome& o) {
    switch (o.kind) {
    case OutcomeKind::Done: return "done";
    case OutcomeKind::NotEnoughCurrency: return fmt::format("not_enough_currency {} missing {}", static_cast<int>(o.currency), o.amount);
    case OutcomeKind::ConditionNotMet: return "condition_not_met " + o.conditionText;
    default: return std::string(OutcomeName(o.kind)) + (o.reason.empty() ? "" : " (" + o.reason + ")");
    }
}

// The whole text has to be a number: 12x stops at the x and is refused, as are an empty text, a
// leading plus sign and a value beyond int.
bool ParseIntArg(const std::string& text, int& out) {
    auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

std::string Tap(const std::string& path) {
    SceneObject* object = SceneWorld::Current().Find(path);
    if (!object) return "not_possible_now (no active object at '" + path + "')";
    // Children are searched before parents, so the path may name an object around the Selectable
    // or a part inside it.
    Selectable* detector = object->GetComponentInChildren<Selectable>();
    if (!detector) detector = object->GetComponentInParent<Selectable>();
    if (!detector || !detector->IsActiveAndEnabled()) return "not_possible_now ('" + path + "' takes no taps)";
    // The tap is played directly on the Selectable with a finger made up here, already lifted; no
    // PointerDown or PointerUp is involved. Deselect follows only when DeselectOnUp says so,
    // otherwise the object stays selected.
    Finger finger;
    finger.isDown = false;
    detector->Select(finger);
    detector->OnSelectUp.Invoke(finger);
    if (detector->DeselectOnUp()) detector->Deselect();
    return "done";
}

std::string Repair() {
    // The cast gives null both when nothing waits and when the first item is not an
    // ItemTransportation, so both cases end in the same answer.
    auto* vehicle = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst());
    if (!vehicle) return "not_possible_now (no vehicle waits for repair)";
    vehicle->RepairOk();
    return "done";
}

// The pointer of scripted presses (apart from the mouse's and the fingers').
constexpr int kScriptPointer = 97;

// "<form>/<path below the form's root>": the widget that takes presses there, or why there is none.
Widget* FindUiTarget(const std::string& target, std::string& why) {
    // For UIView_Main/SafeArea/BtnAdministration the form is UIView_Main and the rest is searched
    // below its root. Without a slash find gives npos, substr keeps the whole text, and the target
    // is the form's root object.
    const size_t slash = target.find('/');
    const std::string formName = target.substr(0, slash);
    UIForm* form = MyGameEntry::UI().Manager().GetUIFormByShortName(formName);
    if (!form) {
        why = "not_possible_now (the form '" + formName + "' is not open)";
        return nullptr;
    }
    SceneObject* object = slash == std::string::npos ? &form->Object() : form->Object().Find(target.substr(slash + 1));
    if (!object) {
        why = "not_possible_now (no object '" + target + "')";
        return nullptr;
    }
    if (!object->ActiveInHierarchy()) {
        why = "not_possible_now ('" + target + "' is hidden)";
        return nullptr;
    }
    // The loop has no break, so of several usable widgets on one object the last in the list is
    // taken.
    Widget* widget = nullptr;
    for (Widget* w : object->GetComponents<Widget>())
        if (w->HandlesPointer() && w->IsActiveAndEnabled()) widget = w;
    if (!widget) {
        why = "not_possible_now ('" + target + "' takes no presses)";
        return nullptr;
    }
    if (!widget->IsInteractable()) {
        why = "not_possible_now ('" + target + "' cannot be used now)";
        return nullptr;
    }
    UiSystem& ui = UiSystem::Current();
    // Layout is updated before the cover test and before Click and Press take the widget's centre,
    // so that changes made earlier in the frame count.
    ui.UpdateLayout();
    if (ui.IsCovered(*widget)) {
        why = "not_possible_now ('" + target + "' is covered)";
        return nullptr;
    }
    return widget;
}

} // namespace

// Down and up follow at the same point with no frame between them, so the press has no length in
// game time and SessionRecorder would write it as a click.
std::string ScriptPlayer::Click(const std::string& target) {
    std::string why;
    Widget* widget = FindUiTarget(target, why);
    if (!widget) return why;
    const Vec2 at = UiSystem::ScreenCenter(*widget->Rect());
    InputSystem::Current().PointerDown(kScriptPointer, at);
    InputSystem::Current().PointerUp(kScriptPointer, at);
    return "done";
}

std::string ScriptPlayer::Press(const std::string& target) {
    std::string why;
    Widget* widget = FindUiTarget(target, why);
    if (!widget) return why;
    InputSystem::Current().PointerDown(kScriptPointer, UiSystem::ScreenCenter(*widget->Rect()));
    return "done";
}

void ScriptPlayer::Release() {
    InputSystem& input = InputSystem::Current();
    // Lifts the pointer where the finger is now. When no finger has the scripted index, for
    // example because the press has already been released, nothing happens.
    for (const Finger* f : input.GetFingers())
        if (f->index == kScriptPointer) input.PointerUp(kScriptPointer, f->screenPosition);
}

std::string ScriptPlayer::KnownActions() {
    std::string names;
    for (const auto& [name, entry] : ActionTable()) names += name + ", ";
    // These names are handled by hand and not by the table; a new one has to be added here, in
    // Parse and in Run or Update.
    return names + "tap, repair, click, hold, open, close, language, key, screenshot";
}

bool ScriptPlayer::Parse(const std::string& text, std::string& error) {
    // Actions gather in a local list and replace _actions only at the end, so a script with an
    // error leaves the loaded one in place.
    std::vector<ScriptAction> actions;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    double last = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string word;
        // Blank lines and lines starting with # are skipped, which lets the header lines of a
        // recording pass.
        if (!(words >> word) || word[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            error = fmt::format("line {}: {}", number, why);
            return false;
        };
        if (word != "at") return fail("expected 'at <game seconds> <action> [args]'");
        ScriptAction a;
        a.line = number;
        std::string when;
        if (!(words >> when)) return fail("missing the time");
        auto res = std::from_chars(when.data(), when.data() + when.size(), a.at);
        // from_chars also accepts inf and nan, which isfinite keeps out, and the pointer check
        // refuses leftovers such as the s in 5s.
        if (res.ec != std::errc() || res.ptr != when.data() + when.size() || !std::isfinite(a.at) || a.at < 0)
            return fail("'" + when + "' is not a time in seconds");
        // Update stops at the first action that is not due, so an earlier time behind it would run
        // late. Equal times are allowed and run in file order.
        if (a.at < last) return fail("times must not go backwards");
        last = a.at;
        if (!(words >> a.action)) return fail("missing the action");
        for (std::string arg; words >> arg;) a.args.push_back(arg);
        if (a.action == "tap") {
            if (a.args.size() != 1) return fail("tap takes one scene path");
        } else if (a.action == "repair") {
            if (!a.args.empty()) return fail("repair takes no arguments");
        } else if (a.action == "language") {
            if (a.args.size() != 1 || (a.args[0] != "en" && a.args[0] != "s_cn" && a.args[0] != "t_cn"))
                return fail("language takes en, s_cn or t_cn");
        } else if (a.action == "click" || a.action == "open" || a.action == "close" || a.action == "screenshot" || a.action == "key") {
            if (a.args.size() != 1) return fail(a.action + " takes one argument");
        } else if (a.action == "hold") {
            double seconds = 0;
            if (a.args.size() != 2) return fail("hold takes <form>/<path> <seconds>");
            auto r = std::from_chars(a.args[1].data(), a.args[1].data() + a.args[1].size(), seconds);
            // The negated comparison is true for NaN as well, and infinity fails the upper limit.
            if (r.ec != std::errc() || r.ptr != a.args[1].data() + a.args[1].size() || !(seconds >= 0) || seconds > 3600)
                return fail("'" + a.args[1] + "' is not a hold time in seconds (0 to 3600)");
        } else {
            auto entry = ActionTable().find(a.action);
            if (entry == ActionTable().end()) return fail("unknown action '" + a.action + "' (known: " + KnownActions() + ")");
            if (static_cast<int>(a.args.size()) != entry->second.argc)
                return fail(fmt::format("{} takes {} number(s)", a.action, entry->second.argc));
            for (const std::string& arg : a.args) {
                int v;
                if (!ParseIntArg(arg, v)) return fail("'" + arg + "' is not a whole number");
            }
        }
        actions.push_back(std::move(a));
    }
    _actions = std::move(actions);
    _next = 0;
    return true;
}

bool ScriptPlayer::LoadFile(const std::string& path, std::string& error) {
    // Only a regular file of sensible size: a device or a pipe could be endless, a folder reads empty.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "cannot read the script '" + path + "': no such file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "the script '" + path + "' is not a regular file";
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxScriptBytes) {
        error = "the script '" + path + "' is larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the script '" + path + "'";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Takes only actions that Parse has accepted: args[0] is read unchecked, and an unknown name would
// make at() throw. hold, screenshot and key do not get here from Update, which handles them
// itself.
std::string ScriptPlayer::Run(const ScriptAction& action) {
    if (action.action == "tap") return Tap(action.args[0]);
    if (action.action == "click") return Click(action.args[0]);
    if (action.action == "language") {
        const std::string& l = action.args[0];
        TextManager::instance().ChangeCurLanguageType(l == "en"         ? LanguageType::English
                                                          : l == "s_cn" ? LanguageType::ChineseSimplified
                                                                        : LanguageType::ChineseTraditional);
        return "done";
    }
    if (action.action == "open") {
        const std::string& name = action.args[0];
        if (MyGameEntry::UI().Manager().GetUIFormByShortName(name)) return "not_possible_now (the form '" + name + "' is open)";
        return MyGameEntry::UI().OpenUIForm(name) != 0 ? "done" : "not_possible_now (no form '" + name + "')";
    }
    if (action.action == "close") {
        UIForm* form = MyGameEntry::UI().Manager().GetUIFormByShortName(action.args[0]);
        if (!form) return "not_possible_now (the form '" + action.args[0] + "' is not open)";
        MyGameEntry::UI().CloseUIForm(form);
        return "done";
    }
    if (action.action == "repair") return Repair();
    const ActionEntry& entry = ActionTable().at(action.action);
    Args values;
    for (const std::string& arg : action.args) {
        int v = 0;
        // The result needs no check, since Parse put the same text through ParseIntArg.
        ParseIntArg(arg, v);
        values.push_back(v);
    }
    return Describe(entry.run(values));
}

void ScriptPlayer::Update(double gameSeconds, std::ostream& out) {
    // A due release goes before the new actions, so that they find the scripted pointer free. The
    // 1e-9 absorbs rounding in summed frame times: ten steps of 0.1 add up to 0.9999999999999999,
    // which still counts as 1.
    if (_releaseAt && gameSeconds + 1e-9 >= *_releaseAt) {
        Release();
        _releaseAt.reset();
    }
    while (_next < _actions.size() && _actions[_next].at <= gameSeconds + 1e-9) {
        const ScriptAction& a = _actions[_next++];
        std::string args;
        for (const std::string& arg : a.args) args += " " + arg;
        std::string result;
        if (a.action == "hold") {
            // There is one scripted pointer, so a hold still running is ended early by the next
            // one.
            if (_releaseAt) Release();
            result = Press(a.args[0]);
            // The length counts from now and not from a.at: a hold of 0.5 that runs at 20.01 is
            // released by the first Update from 20.51 on. A length of 0 ends at the next Update.
            if (result == "done") _releaseAt = gameSeconds + std::stod(a.args[1]);
        } else if (a.action == "screenshot") {
            result = _screenshot ? _screenshot(a.args[0]) : "not_possible_now (no window)";
        } else if (a.action == "key") {
            result = !_key ? "not_possible_now (no game)" : _key(a.args[0]) ? "done" : "not_possible_now (no key '" + a.args[0] + "')";
        } else {
            result = Run(a);
        }
        // The line shows the time written in the script, while the observer gets the time at which
        // the action really ran. The observer is told of failed actions too.
        out << fmt::format("at {} {}{}: {}", a.at, a.action, args, result) << "\n";
        if (_observer) _observer(gameSeconds, a);
    }
}

} // namespace terminus
