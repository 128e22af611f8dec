#include "game/PacingReport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "tools_map/Raster.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

using mapview::Canvas;
using mapview::Font;
using mapview::Rgb;

bool WriteFile(const fs::path& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write '" + path.string() + "'";
        return false;
    }
    return true;
}

// Quotes a CSV field when it needs it.
std::string Csv(const std::string& field) {
    if (field.find_first_of(",\"\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string Markdown(const AutoPlayRecord& r) {
    std::string md = "# Pacing report\n\n";
    if (!r.command.empty()) md += "Made with:\n\n```\n" + r.command + "\n```\n\n";
    md += fmt::format("Play time {} over a calendar time of {} in {} session(s).\n\n", FormatDuration(r.playSeconds),
                      FormatDuration(r.calendarSeconds), r.sessions);
    const AutoPlayRecord::Wall& w = r.longestWall;
    md += fmt::format("**Longest stretch without a purchase: {} of calendar time** ({} of play), from {} ({}, after {}) "
                      "to {} ({}, {}).\n\n",
                      FormatDuration(w.seconds), FormatDuration(w.toPlay - w.fromPlay), FormatDuration(w.fromCalendar),
                      FormatDuration(w.fromPlay), w.after, FormatDuration(w.toCalendar), FormatDuration(w.toPlay),
                      w.before == "end" ? std::string("the end of the run") : "then " + w.before);
    md += "## Milestones\n\n| Milestone | Play time | Calendar time |\n|---|---|---|\n";
    for (const Milestone& m : r.milestones)
        md += fmt::format("| {} | {} | {} |\n", m.what, FormatDuration(m.playSeconds), FormatDuration(m.calendarSeconds));
    md += "\n## Coins by source\n\n| Source | Coins |\n|---|---|\n";
    double total = 0;
    for (const auto& [source, coins] : r.coinsBySource) total += coins;
    for (const auto& [source, coins] : r.coinsBySource)
        md += fmt::format("| {} | {:.0f} ({:.1f} %) |\n", source, coins, total > 0 ? 100 * coins / total : 0.0);
    md += "\n## Income per second\n\n| Play time | Calendar time | Income/s | Coins |\n|---|---|---|---|\n";
    // About twenty rows of the samples (all of them are in income.csv).
    const size_t stride = std::max<size_t>(1, r.income.size() / 20);
    for (size_t i = 0; i < r.income.size(); i += stride) {
        const IncomeSample& s = r.income[i];
        md += fmt::format("| {} | {} | {:.2f} | {:.0f} |\n", FormatDuration(s.playSeconds), FormatDuration(s.calendarSeconds),
                          s.incomePerSecond, s.coins);
    }
    md += "\n## Passengers per play hour\n\n| Hour | Boarded | Lost |\n|---|---|---|\n";
    for (const FlowHour& f : r.flow) md += fmt::format("| {} | {} | {} |\n", f.hour + 1, f.boarded, f.lost);
    md += "\n## Actions taken\n\n| Operation | Count |\n|---|---|\n";
    for (const auto& [op, count] : r.actions) md += fmt::format("| {} | {} |\n", op, count);
    md += "\n## Best open options at the end\n\n| Operation | Coins | Estimated gain/s | Score (s) |\n|---|---|---|---|\n";
    for (const std::string& row : r.openOptions) md += "| " + row + " |\n";
    md += "\n## Refused operations (last reason)\n\n| Operation | Why |\n|---|---|\n";
    for (const auto& [key, why] : r.refusals) md += "| " + key + " | " + why + " |\n";
    md += "\n![income](income.png)\n\n![milestones](milestones.png)\n";
    return md;
}

const Rgb kBackground{255, 255, 255}, kInk{40, 40, 40}, kGrid{220, 220, 220}, kLine{30, 110, 200}, kMark{200, 70, 40};

// Axes with the x range in hours, the frame of a chart; answers the plot area.
struct Plot {
    float x0, y0, x1, y1;
    double xMax, yMax;
    float X(double v) const { return x0 + static_cast<float>(v / xMax) * (x1 - x0); }
    float Y(double v) const { return y1 - static_cast<float>(v / yMax) * (y1 - y0); }
};

// The two text sizes of the charts.
struct Fonts {
    std::unique_ptr<Font> small, large;
};

Plot Axes(Canvas& c, const Fonts& f, const std::string& title, const std::string& xLabel, double xMax, double yMax, bool yTicks) {
    Plot p{70, 40, static_cast<float>(c.Width() - 20), static_cast<float>(c.Height() - 50), std::max(xMax, 1e-9), std::max(yMax, 1e-9)};
    const Font& small = *f.small;
    c.Text(10, 8, title, kInk, *f.large);
    for (int i = 0; i <= 4; ++i) {
        float y = p.y0 + (p.y1 - p.y0) * static_cast<float>(i) / 4;
        c.Line(p.x0, y, p.x1, y, kGrid);
        if (yTicks) c.Text(4, static_cast<int>(y) - small.Height() / 2, fmt::format("{:.4g}", p.yMax * (4 - i) / 4), kInk, small);
        float x = p.x0 + (p.x1 - p.x0) * static_cast<float>(i) / 4;
        c.Line(x, p.y0, x, p.y1, kGrid);
        std::string tick = fmt::format("{:.3g}", p.xMax * i / 4);
        c.Text(static_cast<int>(x) - small.Width(tick) / 2, static_cast<int>(p.y1) + 6, tick, kInk, small);
    }
    c.Line(p.x0, p.y1, p.x1, p.y1, kInk);
    c.Line(p.x0, p.y0, p.x0, p.y1, kInk);
    c.Text(static_cast<int>(p.x1) - small.Width(xLabel), c.Height() - small.Height() - 4, xLabel, kInk, small);
    return p;
}

bool IncomeChart(const AutoPlayRecord& r, const Fonts& f, const fs::path& path, std::string& error) {
    Canvas c(900, 420, kBackground);
    double xMax = r.playSeconds / 3600, yMax = 0;
    for (const IncomeSample& s : r.income) yMax = std::max(yMax, s.incomePerSecond);
    Plot p = Axes(c, f, "Income per second over play time", "play hours", xMax, yMax * 1.05, true);
    for (size_t i = 1; i < r.income.size(); ++i)
        c.Line(p.X(r.income[i - 1].playSeconds / 3600), p.Y(r.income[i - 1].incomePerSecond), p.X(r.income[i].playSeconds / 3600),
               p.Y(r.income[i].incomePerSecond), kLine, 2);
    return c.WritePng(path.string(), &error);
}

bool MilestoneChart(const AutoPlayRecord& r, const Fonts& f, const fs::path& path, std::string& error) {
    const Font& small = *f.small;
    const int rows = static_cast<int>(r.milestones.size()), rowHeight = small.Height() + 2;
    Canvas c(900, std::max(160, 70 + rowHeight * rows), kBackground);
    const double xMax = std::max(r.calendarSeconds, 1.0) / 86400;
    c.Text(10, 8, "Milestones over calendar time (days)", kInk, *f.large);
    const float x0 = 300, x1 = static_cast<float>(c.Width() - 20);
    for (int i = 0; i <= 4; ++i) {
        float x = x0 + (x1 - x0) * static_cast<float>(i) / 4;
        c.Line(x, 36, x, static_cast<float>(c.Height() - 22), kGrid);
        std::string tick = fmt::format("{:.3g}", xMax * i / 4);
        c.Text(static_cast<int>(x) - small.Width(tick) / 2, c.Height() - small.Height() - 4, tick, kInk, small);
    }
    for (int i = 0; i < rows; ++i) {
        const Milestone& m = r.milestones[static_cast<size_t>(i)];
        int y = 44 + rowHeight * i;
        std::string label = m.what.size() > 48 ? m.what.substr(0, 48) : m.what;
        c.Text(10, y - small.Height() / 2, label, kInk, small);
        float x = x0 + static_cast<float>(m.calendarSeconds / 86400 / xMax) * (x1 - x0);
        c.Line(x0, static_cast<float>(y), x, static_cast<float>(y), kGrid);
        c.Disc(x, static_cast<float>(y), 4, kMark);
    }
    return c.WritePng(path.string(), &error);
}

// The PNG charts, after the tables: without the font the tables are still there.
bool Charts(const AutoPlayRecord& r, const fs::path& dir, std::string& error) {
    Fonts f;
    f.small = Font::Open(Font::DefaultPath(), 12, &error);
    if (f.small) f.large = Font::Open(Font::DefaultPath(), 18, &error);
    return f.large && IncomeChart(r, f, dir / "income.png", error) && MilestoneChart(r, f, dir / "milestones.png", error);
}

} // namespace

std::string FormatDuration(double seconds) {
    long long s = static_cast<long long>(std::llround(std::max(0.0, seconds)));
    long long d = s / 86400, h = s / 3600 % 24, m = s / 60 % 60, sec = s % 60;
    if (d > 0) return fmt::format("{} d {:02}:{:02}:{:02}", d, h, m, sec);
    return fmt::format("{:02}:{:02}:{:02}", h, m, sec);
}

bool WritePacingReport(const AutoPlayRecord& r, const std::string& dirText, std::string& error) {
    fs::path dir(dirText);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        error = "cannot make the report folder '" + dirText + "'";
        return false;
    }
    std::string milestones = "milestone,play_seconds,calendar_seconds,play_time,calendar_time\n";
    for (const Milestone& m : r.milestones)
        milestones += fmt::format("{},{:.0f},{:.0f},{},{}\n", Csv(m.what), m.playSeconds, m.calendarSeconds, FormatDuration(m.playSeconds),
                                  FormatDuration(m.calendarSeconds));
    std::string income = "play_seconds,calendar_seconds,income_per_second,coins\n";
    for (const IncomeSample& s : r.income)
        income += fmt::format("{:.0f},{:.0f},{:.4f},{:.0f}\n", s.playSeconds, s.calendarSeconds, s.incomePerSecond, s.coins);
    std::string coins = "source,coins\n";
    for (const auto& [source, amount] : r.coinsBySource) coins += fmt::format("{},{:.2f}\n", source, amount);
    std::string flow = "play_hour,boarded,lost\n";
    for (const FlowHour& f : r.flow) flow += fmt::format("{},{},{}\n", f.hour + 1, f.boarded, f.lost);
    return WriteFile(dir / "pacing.md", Markdown(r), error) && WriteFile(dir / "milestones.csv", milestones, error) &&
        WriteFile(dir / "income.csv", income, error) && WriteFile(dir / "coins_by_source.csv", coins, error) &&
        WriteFile(dir / "passengers_per_hour.csv", flow, error) && Charts(r, dir, error);
}

} // namespace terminus
