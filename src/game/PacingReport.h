#pragma once
// The pacing report of an automatic run: milestones (Markdown and CSV), income per second over time,
// coins by source, passengers boarded and lost per hour (CSV), and PNG charts of income and milestones.
#include <string>

#include "game/AutoPlayer.h"

namespace terminus {

// Writes every file into `dir` (made when missing). False with a message when a file cannot be written.
bool WritePacingReport(const AutoPlayRecord& record, const std::string& dir, std::string& error);

// "1 d 02:03:04" / "02:03:04": a duration for the tables.
std::string FormatDuration(double seconds);

} // namespace terminus
