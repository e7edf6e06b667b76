// The seventeen commands the panel posts, one table entry each.
#pragma once

// Executes PendingCommand (1..17) and sets it to 0; 0 does nothing.
void dispatch_command();

// A file dropped on the window: a ".raw" file (any case) is loaded as the
// texture; any other opens as the new "file" object, as at start-up, with
// "cur object" set to "file" and the panel redrawn. An unusable file shows
// its message and the current object stays.
void open_dropped_file(const char* path);
