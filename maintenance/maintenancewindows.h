#pragma once
// The windows and routines of the system maintenance, made known to the
// window registry and the routine table (services/openers.h).

// Registers every window and routine of this part of the program by the
// names the main windows call. The program calls it once at start; calling
// it again changes nothing.
void RegisterMaintenanceWindows();
