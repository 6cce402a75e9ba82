// What the program does when its X display goes away. Apart from the other headers, so that Xlib's macros
// meet none of them.
#pragma once

namespace quillmere::event_loop_detail {

// From now on a lost connection to any X display of the process (the server ended, the window destroyed
// under it) ends the program at once with "Lost the connection to the display <name>; Quillmere ends."
// on standard error and exit status 1, instead of Xlib's exit(), whose exit handlers would wait on the
// program's threads.
void end_on_lost_display();

}  // namespace quillmere::event_loop_detail
