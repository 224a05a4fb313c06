// The lines the diagnosis report and the missing-test evaluation share.
#ifndef KORVID_IDENTIFY_REPORT_LINES_H_
#define KORVID_IDENTIFY_REPORT_LINES_H_

#include <string_view>

namespace korvid {

class Console;

// The first four characters of the test name, four blanks, the value as
// "#.###", four blanks and the sign ('+' or '-'); ends the line.
void printTestValueLine(Console& console, std::string_view testName, float value, char sign);

// "NONE", indented by ten blanks, in place of an empty list of test lines.
void printNoneLine(Console& console);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_REPORT_LINES_H_
