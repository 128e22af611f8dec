/*
 * Sends each accepted message to stderr and, when one is set, to a log file through spdlog, and
 * copies it to the innermost live Capture. The level, the loggers and the capture pointer sit in
 * one process-wide state behind a single mutex, which Write holds from the level check to the last
 * sink. SetLevel and SetFile can therefore be called at any time, and take effect from the next
 * message.
 */
#include "platform/log/Log.h"

#include <memory>
#include <mutex>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace terminus::log {

namespace {
// Logging is process-wide output configuration, not game state; it is set once by the app.
struct LogState {
    std::mutex mutex;
    Level level = Level::Info;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    Capture* capture = nullptr;
};

LogState& State() {
    static LogState state;
    return state;
}

spdlog::level::level_enum ToSpd(Level level) {
    switch (level) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warning: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    case Level::Fatal: return spdlog::level::critical;
    default: return spdlog::level::off;
    }
}

// Makes the logger on first use, so the caller must already hold the state's mutex. Its own level
// is trace, which leaves the filtering to Write.
spdlog::logger& Console(LogState& s) {
    if (!s.console) {
        s.console = std::make_shared<spdlog::logger>("terminus", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        s.console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        s.console->set_level(spdlog::level::trace);
    }
    return *s.console;
}
} // namespace

void Write(Level level, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Off needs its own test: with the level set to Off, a message of level Off would not be below
    // it.
    if (level < s.level || level == Level::Off) return;
    if (s.capture) s.capture->_lines.push_back({level, std::string(message)});
    // The message goes in as an argument, not as the format, so braces in it print as they are.
    Console(s).log(ToSpd(level), "{}", message);
    if (s.file) s.file->log(ToSpd(level), "{}", message);
}

void SetLevel(Level level) {
    std::lock_guard lock(State().mutex);
    State().level = level;
}

Level GetLevel() {
    std::lock_guard lock(State().mutex);
    return State().level;
}

bool ParseLevel(std::string_view text, Level& out) {
    static const std::pair<std::string_view, Level> names[] = {
        {"debug", Level::Debug}, {"info", Level::Info},   {"warning", Level::Warning}, {"warn", Level::Warning},
        {"error", Level::Error}, {"fatal", Level::Fatal}, {"off", Level::Off}};
    for (auto& [name, value] : names) {
        if (name == text) {
            out = value;
            return true;
        }
    }
    return false;
}

bool SetFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // The old file is dropped first, so a failed open leaves file output off instead of going on
    // in the old file.
    s.file.reset();
    if (path.empty()) return true;
    try {
        s.file = std::make_shared<spdlog::logger>("terminus-file", std::make_shared<spdlog::sinks::basic_file_sink_mt>(path));
        s.file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        s.file->set_level(spdlog::level::trace);
        // Lines below warning may stay buffered until a warning or worse is written.
        s.file->flush_on(spdlog::level::warn);
        return true;
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
}

Capture::Capture() {
    std::lock_guard lock(State().mutex);
    _previous = State().capture;
    State().capture = this;
}

// Captures must end in reverse order of their creation, since each one puts back the pointer it
// found.
Capture::~Capture() {
    std::lock_guard lock(State().mutex);
    State().capture = _previous;
}

int Capture::Count(Level level, std::string_view fragment) const {
    int n = 0;
    for (auto& l : _lines)
        if (l.level == level && l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

bool Capture::Contains(std::string_view fragment) const {
    for (auto& l : _lines)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

} // namespace terminus::log
