/*
 * Turns the record of one automatic run into a folder with a Markdown report, four CSV tables and
 * three PNG charts. WritePacingReport makes the folder, builds the tables as strings in memory and
 * then writes one file after another, stopping at the first that fails; the charts come last. Each
 * chart function draws on a Surface of its own and saves it. Two of them take their grid and their
 * value-to-pixel mapping from Axes, while the milestone chart lays out its single time axis
 * itself. The record is only read, and nothing is kept between calls.
 */
#include "game/PacingReport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include <cairo.h>

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Binary mode keeps the line ends as "\n" on every platform, and an existing file is replaced. The
// stream is closed before it is tested because buffered text may reach the disk only then, so a
// full disk would otherwise go unnoticed. A file that could not be opened fails the same test.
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
    // Only a comma, a double quote or a line feed makes quotes necessary. Inner quotes are
    // doubled: 5" rail, long becomes "5"" rail, long".
    if (field.find_first_of(",\"\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Builds the whole report as one string, section by section, without touching the disk. The image
// links at its end are relative, so their names must match the files Charts writes into the same
// folder.
std::string Markdown(const AutoPlayRecord& r) {
    std::string md = "# Pacing report\n\n";
    if (!r.command.empty()) md += "Made with:\n\n```\n" + r.command + "\n```\n\n";
    md += fmt::format("Play time {} over a calendar time of {} in {} session(s).\n\n", FormatDuration(r.playSeconds),
                      FormatDuration(r.calendarSeconds), r.sessions);
    // The stretch is measured in calendar time, and its share of play is the difference of the two
    // play times. The value "end" in `before` marks a stretch that no purchase closed, so it is
    // worded differently.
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
    // The sum is needed before the first row can show its share: sources of 300 and 100 coins give
    // 75.0 % and 25.0 %. A run without coins shows 0.0 % instead of dividing by zero.
    double total = 0;
    for (const auto& [source, coins] : r.coinsBySource) total += coins;
    for (const auto& [source, coins] : r.coinsBySource)
        md += fmt::format("| {} | {:.0f} ({:.1f} %) |\n", source, coins, total > 0 ? 100 * coins / total : 0.0);
    md += "\n## Income per second\n\n| Play time | Calendar time | Income/s | Coins |\n|---|---|---|---|\n";
    // About twenty rows of the samples (all of them are in income.csv).
    const size_t stride = std::max<size_t>(1, r.income.size() / 20);
    // With 100 samples the stride is 5 and 20 rows come out; 39 samples still have a stride of 1
    // and give 39 rows. Below 20 samples the division gives 0, and the lower bound of 1 keeps the
    // loop moving.
    for (size_t i = 0; i < r.income.size(); i += stride) {
        const IncomeSample& s = r.income[i];
        md += fmt::format("| {} | {} | {:.2f} | {:.0f} |\n", FormatDuration(s.playSeconds), FormatDuration(s.calendarSeconds),
                          s.incomePerSecond, s.coins);
    }
    md += "\n## Passengers per play hour\n\n| Hour | Boarded | Lost |\n|---|---|---|\n";
    // Hours are counted from 0 in the record and shown from 1, here and in the CSV.
    for (const FlowHour& f : r.flow) md += fmt::format("| {} | {} | {} |\n", f.hour + 1, f.boarded, f.lost);
    md += "\n## Actions taken\n\n| Operation | Count |\n|---|---|\n";
    for (const auto& [op, count] : r.actions) md += fmt::format("| {} | {} |\n", op, count);
    md += "\n## Best open options at the end\n\n| Operation | Coins | Estimated gain/s | Score (s) |\n|---|---|---|---|\n";
    // Only the outer bars are added, so each row must already hold the bars between its four
    // cells.
    for (const std::string& row : r.openOptions) md += "| " + row + " |\n";
    md += "\n## Refused operations (last reason)\n\n| Operation | Why |\n|---|---|\n";
    for (const auto& [key, why] : r.refusals) md += "| " + key + " | " + why + " |\n";
    md += "\n![income](income.png)\n\n![passengers](passengers.png)\n\n![milestones](milestones.png)\n";
    return md;
}

// Charts drawn with cairo: real font outlines through fontconfig, anti-aliased lines, PNG output.
constexpr const char* kFontFamily = "WenQuanYi Micro Hei";

// Channels run from 0 to 1, as cairo takes them.
struct Rgb {
    double r, g, b;
};
constexpr Rgb kInk{0.16, 0.16, 0.18}, kGrid{0.87, 0.88, 0.9}, kLine{0.12, 0.43, 0.78}, kMark{0.78, 0.27, 0.16}, kLost{0.85, 0.35, 0.3};

// Owns a cairo image and its drawing context for the life of one chart; copying is ruled out
// because both copies would release the same handles. `surface` must stay declared before `cr`,
// since members are initialised in that order and the context is created from the surface. The
// image starts out black, hence the white paint in the constructor.
struct Surface {
    cairo_surface_t* surface;
    cairo_t* cr;
    int width, height;
    Surface(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)), cr(cairo_create(surface)), width(w), height(h) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    void Color(const Rgb& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }
    void Line(double x0, double y0, double x1, double y1, const Rgb& c, double lineWidth = 1) {
        Color(c);
        cairo_set_line_width(cr, lineWidth);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
    }
    // Text with its left (align 0), centre (0.5) or right (1) at x and its middle at y.
    void Text(double x, double y, const std::string& text, double size, const Rgb& c, double align = 0) {
        cairo_set_font_size(cr, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr, text.c_str(), &e);
        Color(c);
        // cairo places text by its baseline, and y_bearing is the (usually negative) offset from
        // there to the top of the ink. With a bearing of -9 and a height of 9 the baseline lands
        // at y + 4.5, so the ink spans y - 4.5 to y + 4.5.
        cairo_move_to(cr, x - align * e.x_advance, y - e.y_bearing - e.height / 2);
        cairo_show_text(cr, text.c_str());
    }
    bool Write(const fs::path& path, std::string& error) {
        cairo_surface_flush(surface);
        if (cairo_surface_write_to_png(surface, path.string().c_str()) == CAIRO_STATUS_SUCCESS) return true;
        error = "cannot write the chart '" + path.string() + "'";
        return false;
    }
};

// A tick step of 1, 2, 2.5 or 5 times a power of ten giving at most five steps up to `max`.
double NiceStep(double max) {
    // `power` is the power of ten at or below a fifth of the range, so raw / power lies between 1
    // and 10 and the first multiple that covers it wins. A max of 12 gives raw 2.4 and a step of
    // 2.5; a max of 37 gives raw 7.4, which passes 5 and ends at 10. The tiny lower bound keeps
    // log10 away from zero when there is no data.
    const double raw = std::max(max, 1e-9) / 5, power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}
// The axis end: the first whole number of steps at or past `max`.
double AxisEnd(double max, double step) { return std::max(1.0, std::ceil(max / step - 1e-9)) * step; }

// "750", "2.5", "16k", "1.2M".
std::string TickText(double v) {
    const double a = std::abs(v);
    if (a >= 1e6) return fmt::format("{:.3g}M", v / 1e6);
    if (a >= 1e4) return fmt::format("{:.3g}k", v / 1e3);
    // Four digits also hide the rounding left by adding up steps: 0.1 added three times still
    // prints as "0.3".
    return fmt::format("{:.4g}", v);
}

// The plot area with its axes, grid and ticks; maps values to pixels.
struct Plot {
    // (x0, y0) is the top left corner and (x1, y1) the bottom right one. Pixel rows grow
    // downwards, so Y counts up from y1: on a 420 pixel high chart 0 lands at 364 and yMax at 50.
    // xMax and yMax must not be zero, as both mappings divide by them.
    double x0, y0, x1, y1, xMax, yMax;
    double X(double v) const { return x0 + v / xMax * (x1 - x0); }
    double Y(double v) const { return y1 - v / yMax * (y1 - y0); }
};

// Rounds both ranges up to whole tick steps, draws the title, grid and labels, and returns the
// mapping for the data, which the caller then draws over the grid. AxisEnd gives at least one
// step, so even an empty range yields axes that can be divided by.
Plot Axes(Surface& s, const std::string& title, const std::string& xLabel, const std::string& yLabel, double xMax, double yMax) {
    const double xStep = NiceStep(xMax), yStep = NiceStep(yMax);
    Plot p{80, 50, static_cast<double>(s.width - 24), static_cast<double>(s.height - 56), AxisEnd(xMax, xStep), AxisEnd(yMax, yStep)};
    s.Text(16, 22, title, 18, kInk);
    // Adding steps up in floating point can overshoot the axis end slightly; half a step of slack
    // keeps the last grid line without letting another one in.
    for (double v = 0; v <= p.yMax + yStep / 2; v += yStep) {
        s.Line(p.x0, p.Y(v), p.x1, p.Y(v), kGrid);
        s.Text(p.x0 - 8, p.Y(v), TickText(v), 12, kInk, 1);
    }
    for (double v = 0; v <= p.xMax + xStep / 2; v += xStep) {
        s.Line(p.X(v), p.y0, p.X(v), p.y1, kGrid);
        s.Text(p.X(v), p.y1 + 14, TickText(v), 12, kInk, 0.5);
    }
    s.Line(p.x0, p.y1, p.x1, p.y1, kInk, 1.5);
    s.Line(p.x0, p.y0, p.x0, p.y1, kInk, 1.5);
    s.Text(p.x1, s.height - 14.0, xLabel, 12, kInk, 1);
    s.Text(p.x0, p.y0 - 14, yLabel, 12, kInk, 0.5);
    return p;
}

bool IncomeChart(const AutoPlayRecord& r, const fs::path& path, std::string& error) {
    Surface s(900, 420);
    double yMax = 0;
    for (const IncomeSample& i : r.income) yMax = std::max(yMax, i.incomePerSecond);
    Plot p = Axes(s, "Income per second over play time", "play hours", "coins/s", r.playSeconds / 3600, yMax);
    // Set after Axes, which leaves its own colour and line width on the shared context.
    s.Color(kLine);
    cairo_set_line_width(s.cr, 2);
    for (size_t i = 0; i < r.income.size(); ++i) {
        const double x = p.X(r.income[i].playSeconds / 3600), y = p.Y(r.income[i].incomePerSecond);
        // The first sample starts the path and the others extend it, so one stroke draws a joined
        // line. Without samples the path is empty and only the axes appear.
        if (i == 0) cairo_move_to(s.cr, x, y);
        else cairo_line_to(s.cr, x, y);
    }
    cairo_stroke(s.cr);
    return s.Write(path, error);
}

// Draws stacked bars, one per play hour, with the lost passengers on top of the boarded ones. The
// axis reaches at least one passenger and one hour, so a run without flow still gets a proper
// grid. Bars are placed by their index in the list, not by the hour stored in them.
bool FlowChart(const AutoPlayRecord& r, const fs::path& path, std::string& error) {
    Surface s(900, 420);
    double yMax = 1;
    for (const FlowHour& f : r.flow) yMax = std::max(yMax, static_cast<double>(f.boarded + f.lost));
    const double hours = std::max<double>(1, static_cast<double>(r.flow.size()));
    Plot p = Axes(s, "Passengers per play hour: boarded and left angry", "play hours", "passengers", hours, yMax);
    // A bar takes 70 % of its hour. Starting 0.15 into the hour leaves the same gap on both sides,
    // since 0.15 + 0.7 + 0.15 = 1.
    const double w = (p.x1 - p.x0) / p.xMax * 0.7;
    for (size_t i = 0; i < r.flow.size(); ++i) {
        const double x = p.X(static_cast<double>(i) + 0.15);
        s.Color(kLine);
        cairo_rectangle(s.cr, x, p.Y(r.flow[i].boarded), w, p.y1 - p.Y(r.flow[i].boarded));
        cairo_fill(s.cr);
        s.Color(kLost);
        // Spans from the sum down to the top of the boarded part: 30 boarded and 10 lost fill 30
        // to 40 on the axis.
        cairo_rectangle(s.cr, x, p.Y(r.flow[i].boarded + r.flow[i].lost), w,
                        p.Y(r.flow[i].boarded) - p.Y(r.flow[i].boarded + r.flow[i].lost));
        cairo_fill(s.cr);
    }
    // The legend sits in the 50 pixel margin above the plot area, right-hand side.
    s.Color(kLine);
    cairo_rectangle(s.cr, p.x1 - 210, 14, 12, 12);
    cairo_fill(s.cr);
    s.Text(p.x1 - 192, 20, "boarded", 12, kInk);
    s.Color(kLost);
    cairo_rectangle(s.cr, p.x1 - 110, 14, 12, 12);
    cairo_fill(s.cr);
    s.Text(p.x1 - 92, 20, "left angry", 12, kInk);
    return s.Write(path, error);
}

bool MilestoneChart(const AutoPlayRecord& r, const fs::path& path, std::string& error) {
    const int rows = static_cast<int>(r.milestones.size()), rowHeight = 18;
    // The image grows with the list: 10 milestones make it 260 pixels high, while up to 4 rows fit
    // the minimum of 160.
    Surface s(900, std::max(160, 80 + rowHeight * rows));
    // At least one second of calendar time is assumed, so the axis never has zero length.
    const double days = std::max(r.calendarSeconds, 1.0) / 86400, step = NiceStep(days), xMax = AxisEnd(days, step);
    s.Text(16, 22, "Milestones over calendar time (days)", 18, kInk);
    const double x0 = 320, x1 = s.width - 24.0, yTop = 44, yBottom = s.height - 30.0;
    for (double v = 0; v <= xMax + step / 2; v += step) {
        const double x = x0 + v / xMax * (x1 - x0);
        s.Line(x, yTop, x, yBottom, kGrid);
        s.Text(x, s.height - 16.0, TickText(v), 12, kInk, 0.5);
    }
    for (int i = 0; i < rows; ++i) {
        const Milestone& m = r.milestones[static_cast<size_t>(i)];
        const double y = yTop + 10 + rowHeight * i;
        s.Text(16, y, m.what.size() > 48 ? m.what.substr(0, 48) : m.what, 12, kInk);
        const double x = x0 + m.calendarSeconds / 86400 / xMax * (x1 - x0);
        s.Line(x0, y, x, y, kGrid, 2);
        s.Color(kMark);
        // The stroke in Line has emptied the path, so the circle stands alone. Had the label's
        // current point survived, cairo would join it to the arc with a straight line.
        cairo_arc(s.cr, x, y, 4, 0, 2 * 3.14159265358979);
        cairo_fill(s.cr);
    }
    return s.Write(path, error);
}

// The PNG charts, after the tables.
bool Charts(const AutoPlayRecord& r, const fs::path& dir, std::string& error) {
    return IncomeChart(r, dir / "income.png", error) && FlowChart(r, dir / "passengers.png", error) &&
        MilestoneChart(r, dir / "milestones.png", error);
}

} // namespace

std::string FormatDuration(double seconds) {
    // Rounding comes before the split, so 59.6 s reads 00:01:00 and not 00:00:60; negative input
    // counts as 0. For 93784 s the parts are 1 day, 2 h, 3 min and 4 s.
    long long s = static_cast<long long>(std::llround(std::max(0.0, seconds)));
    long long d = s / 86400, h = s / 3600 % 24, m = s / 60 % 60, sec = s % 60;
    if (d > 0) return fmt::format("{} d {:02}:{:02}:{:02}", d, h, m, sec);
    return fmt::format("{:02}:{:02}:{:02}", h, m, sec);
}

bool WritePacingReport(const AutoPlayRecord& r, const std::string& dirText, std::string& error) {
    fs::path dir(dirText);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An existing folder is no error, so earlier reports are written over. The second test makes
    // sure that the path really is a folder.
    if (ec || !fs::is_directory(dir)) {
        error = "cannot make the report folder '" + dirText + "'";
        return false;
    }
    // Times are written twice, as plain seconds for calculations and formatted for reading.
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
    // The chain stops at the first failure, so `error` describes that one file; files written
    // before it stay in the folder.
    return WriteFile(dir / "pacing.md", Markdown(r), error) && WriteFile(dir / "milestones.csv", milestones, error) &&
        WriteFile(dir / "income.csv", income, error) && WriteFile(dir / "coins_by_source.csv", coins, error) &&
        WriteFile(dir / "passengers_per_hour.csv", flow, error) && Charts(r, dir, error);
}

} // namespace terminus
