#pragma once
// Session recordings: a file in the script format that replays a session headless to the same summary.
//
//   # terminus recording 1
//   # seed 3
//   # speed 1
//   # step 0.016666668
//   # clock <start UTC ticks> <time-zone offset in seconds>
//   # save <digest of the start save, or "none">
//   at 12.5 hold UIView_Main/SafeArea/BtnAdministration 0.08333
//   at 20 tap Station/Buildings/Room_13_Security
//   at 31 Build 3
//   # end 60
//   # summary {...}
//
// Presses on widgets are written as clicks (released in the frame of the press) or holds (press time
// and length in game seconds) by the
// widget's path under its form, or its scene path when it belongs to no form; taps on the world by the
// scene path of what they selected; scripted operations as they ran. Presses that became drags
// (scrolling, the camera) are not written. The wall clock of a recorded session runs with the frames
// (SteppedWallClock) so that the replay reads the same dates.
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace terminus {

class Game;
struct Finger;

struct RecordingHeader {
    uint64_t seed = 1;
    float speed = 1;
    float step = 1.0f / 60;
    int64_t clockUtc = 0;
    int64_t clockOffsetSeconds = 0;
    std::string saveDigest = "none";
    std::optional<double> end; // game seconds of the recorded run
    std::string summary; // its summary line
};

// FNV-1a over the bytes of the data folder's save.db, as hex; "none" without one.
std::string SaveDigest(const std::string& dataDir);

// Reads the header lines (and the end and summary) of a recording; false with the reason.
bool ReadRecordingHeader(const std::string& path, RecordingHeader& header, std::string& error);

class SessionRecorder {
public:
    // Creates the file and writes the header; false with the reason.
    bool Open(const std::string& path, const RecordingHeader& header, std::string& error);
    bool IsOpen() const { return _out.is_open(); }
    // Listens to the game's pointer input (call once the game has started).
    void Attach(Game& game);
    // A scripted action that does not go through the input system, as its script line.
    void Note(double gameSeconds, const std::string& actionLine);
    // Writes the end time and the summary and closes the file.
    void Close(double gameSeconds, const std::string& summaryLine);

private:
    void OnDown(const Finger& f);
    void OnUp(const Finger& f);
    struct Press {
        std::string path;
        double at = 0;
    };
    std::ofstream _out;
    Game* _game = nullptr;
    std::map<int, Press> _presses; // by pointer
};

} // namespace terminus
