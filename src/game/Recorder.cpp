/*
 * Turns pointer input and scripted operations into lines of the script format, and reads back the
 * header that a replay starts from. Open writes the header and Attach then subscribes to the
 * finger events; OnDown remembers a press per pointer in _presses, and OnUp turns it into a click,
 * a hold or nothing, or writes a world tap. Close comes last: it unsubscribes and writes the end
 * line, without which ReadRecordingHeader refuses the recording.
 */
#include "game/Recorder.h"

#include <filesystem>
#include <sstream>

#include <fmt/format.h>

#include "core/UIComponent.h"
#include "game/Game.h"
#include "platform/input/Finger.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Selectable.h"
#include "platform/ui/Widget.h"

namespace terminus {

namespace fs = std::filesystem;

namespace {

std::string ScenePath(const SceneObject& object) {
    std::string path = object.Name();
    for (const SceneObject* p = object.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

// "<form>/<path under the form>" for widgets of a form, else the scene path.
std::string WidgetPath(const SceneObject& object) {
    std::string path;
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        // The form's own object contributes its short name instead of its object name. When the
        // widget sits on that very object, path is still empty and the short name stands alone,
        // which FindUiTarget in Script.cpp takes as the form's root.
        if (const UIForm* form = o->GetComponent<UIForm>())
            return path.empty() ? UIManager::ShortName(form->UIFormAssetName())
                                : UIManager::ShortName(form->UIFormAssetName()) + "/" + path;
        path = path.empty() ? o->Name() : o->Name() + "/" + path;
    }
    return ScenePath(object);
}

} // namespace

std::string SaveDigest(const std::string& dataDir) {
    std::ifstream in(fs::path(dataDir) / "save.db", std::ios::binary);
    if (!in) return "none";
    uint64_t h = 14695981039346656037ull;
    char buf[1 << 16];
    // The last read usually comes up short and fails, yet its bytes count: of 70000 bytes the
    // first read takes 65536, the second fails with 4464 in gcount, and these are hashed before
    // the break.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(buf[i]);
            h *= 1099511628211ull;
        }
        if (!in) break;
    }
    return fmt::format("{:016x}", h);
}

bool ReadRecordingHeader(const std::string& path, RecordingHeader& header, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the recording '" + path + "'";
        return false;
    }
    std::string line;
    bool magic = false, seed = false, clock = false;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) != 0) continue;
        std::istringstream words(line.substr(2));
        std::string key;
        words >> key;
        if (key == "terminus") magic = true;
        else if (key == "seed") seed = static_cast<bool>(words >> header.seed);
        else if (key == "speed") words >> header.speed;
        else if (key == "step") words >> header.step;
        else if (key == "clock") clock = static_cast<bool>(words >> header.clockUtc >> header.clockOffsetSeconds);
        else if (key == "save") words >> header.saveDigest;
        else if (key == "end") {
            double end = 0;
            if (words >> end) header.end = end;
        } else if (key == "summary") {
            std::getline(words >> std::ws, header.summary);
        }
    }
    if (!magic || !seed || !clock) {
        error = "'" + path + "' is not a terminus recording (its header lines are missing)";
        return false;
    }
    if (!header.end) {
        error = "the recording '" + path + "' has no end: the recorded run did not finish";
        return false;
    }
    // A speed or step that did not parse was set to 0 by the stream and is refused here; the
    // negated form would refuse NaN as well.
    if (!(header.speed >= 0.01f && header.speed <= 1000) || !(header.step > 0 && header.step <= 0.1f)) {
        error = "the recording '" + path + "' has an unusable speed or step";
        return false;
    }
    return true;
}

bool SessionRecorder::Open(const std::string& path, const RecordingHeader& h, std::string& error) {
    _out.open(path, std::ios::trunc);
    if (!_out) {
        error = "cannot write the recording '" + path + "'";
        return false;
    }
    // fmt prints floats with the shortest digits that read back to the same value, so the step
    // survives the round trip.
    _out << "# terminus recording 1\n"
         << fmt::format("# seed {}\n# speed {}\n# step {}\n# clock {} {}\n# save {}\n", h.seed, h.speed, h.step, h.clockUtc,
                        h.clockOffsetSeconds, h.saveDigest);
    _out.flush();
    return true;
}

void SessionRecorder::Attach(Game& game) {
    _game = &game;
    // Both handlers hold the this pointer, so the recorder has to stay alive until Close removes
    // them under the same key.
    game.RunScriptStep([this] {
        InputSystem& input = InputSystem::Current();
        input.OnFingerDown.Add(this, [this](const Finger& f) { OnDown(f); });
        input.OnFingerUp.Add(this, [this](const Finger& f) { OnUp(f); });
    });
}

// Path and time are stored at the press, because the widget may be gone by the release. A press on
// no widget clears a leftover entry of the same pointer, so OnUp cannot mistake it for a widget
// press.
void SessionRecorder::OnDown(const Finger& f) {
    if (const Widget* w = f.pressedWidget.Get()) _presses[f.index] = Press{WidgetPath(w->Object()), _game->GameSeconds()};
    else _presses.erase(f.index);
}

void SessionRecorder::OnUp(const Finger& f) {
    auto press = _presses.find(f.index);
    if (press != _presses.end()) {
        // A release in the frame of its press is a click; a longer press a hold of that many game seconds.
        const double held = _game->GameSeconds() - press->second.at;
        // Pressed at 12.5 and released at 12.75 gives a hold at 12.5 of 0.25 seconds; equal times
        // give a click. A drag writes nothing, but its entry is still dropped below.
        if (!f.isDrag && held <= 0) _out << fmt::format("at {} click {}\n", press->second.at, press->second.path);
        else if (!f.isDrag) _out << fmt::format("at {} hold {} {}\n", press->second.at, press->second.path, held);
        _presses.erase(press);
    } else if (const Selectable* s = f.selected.Get(); s && !f.isDrag && !f.startedOverUi) {
        _out << fmt::format("at {} tap {}\n", _game->GameSeconds(), ScenePath(s->Object()));
    }
    _out.flush();
}

void SessionRecorder::Note(double gameSeconds, const std::string& actionLine) {
    if (!_out) return;
    _out << fmt::format("at {} {}\n", gameSeconds, actionLine);
    _out.flush();
}

// Does nothing unless the file is open, so a second call adds no second end line. _game is null
// when Attach never ran.
void SessionRecorder::Close(double gameSeconds, const std::string& summaryLine) {
    if (!_out.is_open()) return;
    if (_game)
        _game->RunScriptStep([this] {
            InputSystem::Current().OnFingerDown.Remove(this);
            InputSystem::Current().OnFingerUp.Remove(this);
        });
    _out << fmt::format("# end {}\n# summary {}\n", gameSeconds, summaryLine);
    _out.close();
}

} // namespace terminus
