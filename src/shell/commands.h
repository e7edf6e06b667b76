// The seventeen commands the panel posts, one table entry each.
#pragma once

// Executes PendingCommand (1..17) and sets it to 0; 0 does nothing.
void dispatch_command();
