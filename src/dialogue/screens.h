// The title and the instructions: fixed texts in a fixed layout.
#ifndef KORVID_DIALOGUE_SCREENS_H_
#define KORVID_DIALOGUE_SCREENS_H_

namespace korvid {

class Console;

// Sets up the console, shows the title box, waits for a key, then shows the
// program banner; ends with the cursor in column 1 of row 4.
void showTitleScreen(Console& console);

// The instruction text with its two pauses.
void showInstructions(Console& console);

}  // namespace korvid

#endif  // KORVID_DIALOGUE_SCREENS_H_
