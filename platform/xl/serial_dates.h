#pragma once
// Dates as a spreadsheet numbers its days: the one conversion between a
// serial and a calendar day, shared by typing and pasting, the number
// formats, the formula bar, the date functions and the date cells of files.
//
// Day 1 is 1900-01-01 and day 60 the 1900-02-29 that the first spreadsheet
// programs counted (every one since keeps it): from day 61 (1900-03-01) on
// a serial is the OLE date serial, before it one less. Day 0 shows as
// 1900-01-00. The fraction is the time of day.

#include "text/text.h"

#include <optional>

namespace xl {

// The serial of 9999-12-31, the last day a serial stands for.
constexpr double last_serial_day = 2958465;

// The serial of a day and time of years 1 to 9999 (1900-02-29 is day 60;
// days before 1900 count on backwards); nullopt for a day or time that does
// not exist.
std::optional<double> date_serial(const text::DateTime& date);

// The day and time a serial stands for.
text::DateTime serial_date(double serial);

}  // namespace xl
