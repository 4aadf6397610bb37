#pragma once
// System maintenance: registers the windows and routines of this part of the
// program by their names (called once at start, from main).

void RegisterMaintenanceWindows();
